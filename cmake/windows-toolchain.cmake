# Windows, a console program: Debian's MinGW-w64 cross compiler in its posix
# threads variant (the win32 one lacks std::mutex, which the Windows test
# program's GoogleTest needs). Everything is linked statically, so vrasko.exe
# needs no DLL beside the system's own. VRASKO_WINDOWS_CPU is x86_64 (the
# windows preset) or i686 (windows32, for 32-bit Windows).
set(CMAKE_SYSTEM_NAME Windows)
if(NOT VRASKO_WINDOWS_CPU)
  set(VRASKO_WINDOWS_CPU x86_64)
endif()
set(CMAKE_SYSTEM_PROCESSOR ${VRASKO_WINDOWS_CPU})
set(VRASKO_MINGW ${VRASKO_WINDOWS_CPU}-w64-mingw32)
set(CMAKE_C_COMPILER ${VRASKO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VRASKO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VRASKO_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VRASKO_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(VRASKO_WINDOWS ON)
