# MS-DOS, a 386 or later in real mode, small model: GNU C++ with -m16 and the
# freestanding flags, linked by ld into an ELF image that src/platform/dos
# packs into an MZ program. Nothing is linked by the compiler driver.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/freestanding-flags.txt VRASKO_FREESTANDING_FLAGS REGEX "^-")
list(JOIN VRASKO_FREESTANDING_FLAGS " " VRASKO_FREESTANDING_FLAGS)
set(CMAKE_CXX_FLAGS_INIT "${VRASKO_FREESTANDING_FLAGS}")
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(VRASKO_DOS ON)
