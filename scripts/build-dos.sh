#!/usr/bin/env bash
# Builds the door for MS-DOS (a 386 or later, real mode) from the same core
# sources as the Linux program: build-dos/VRASKO.EXE. With --tests it also
# builds what the DOSBox tests run: build-dos/test/VRASKO.EXE (the same door,
# dumping the page when the key prompt starts to wait) and KEYS.COM (puts
# keys into the BIOS keyboard buffer).
#
# The small model: code in one segment, data, .bss and stack in another
# (DS = ES = SS); the link fails when either outgrows its 64 KB.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build-dos
tests=0
[ "${1:-}" = "--tests" ] && tests=1

flags=(-std=c++20 -m16 -march=i386 -Os -fno-pie -ffreestanding -fno-exceptions -fno-rtti
       -fno-asynchronous-unwind-tables -fno-threadsafe-statics -fno-stack-protector
       -mgeneral-regs-only -mpreferred-stack-boundary=2 -nostdinc++ --param=min-pagesize=0
       -ffunction-sections -fdata-sections
       -Wall -Wextra -Wpedantic -Wshadow -Werror -I"$root/src")

mkdir -p "$out/obj" "$out/test"

compile() {
  local src=$1 obj=$2
  shift 2
  g++ "${flags[@]}" "$@" -c "$src" -o "$obj"
}

objs=()
for src in "$root"/src/app/*.cpp "$root"/src/doorkit/*.cpp "$root"/src/util/*.cpp \
           "$root"/src/platform/*.cpp "$root"/src/platform/dos/*.cpp; do
  name=$(basename "$src" .cpp)
  extra=()
  # The memory routines must not be recognised as calls to themselves.
  [ "$name" = dos_memory ] && extra=(-fno-builtin -fno-tree-loop-distribute-patterns)
  compile "$src" "$out/obj/$name.o" "${extra[@]}"
  [ "$name" = dos_keyboard ] || objs+=("$out/obj/$name.o")
done
g++ -m16 -c "$root/src/platform/dos/dos_start.s" -o "$out/obj/dos_start.o"

# Links objects into an MZ program $1: a 32-byte header without relocations,
# the code, then the data segment's image; SS = the data segment, SP near its
# top, and the memory DOS must give beyond the image is the rest of those 64 KB.
link_exe() {
  local exe=$1
  shift
  local elf="${exe%.*}.elf"
  ld -m elf_i386 -T "$root/src/platform/dos/dos.ld" --gc-sections \
     -o "$elf" "$out/obj/dos_start.o" "$@"
  objcopy -O binary -j .text "$elf" "$elf.code"
  objcopy -O binary -j .data "$elf" "$elf.data"
  local code_bytes data_bytes
  code_bytes=$(stat -c %s "$elf.code")
  data_bytes=$(stat -c %s "$elf.data")
  local code_paras=$(( (code_bytes + 15) / 16 ))
  local data_paras=$(( (data_bytes + 15) / 16 ))
  local size=$(( 32 + (code_paras + data_paras) * 16 ))
  local extra=$(( 0x1000 - data_paras ))
  word() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8)))"; }
  {
    printf 'MZ'
    word $((size % 512))          # bytes in the last 512-byte page
    word $(((size + 511) / 512))  # pages
    word 0                        # relocations
    word 2                        # header paragraphs
    word "$extra"                 # minimum extra paragraphs
    word "$extra"                 # maximum: no more than needed
    word "$code_paras"            # SS
    word $((0xFFFC))              # SP
    word 0                        # checksum
    word 0                        # IP
    word 0                        # CS
    word 28                       # relocation table offset
    word 0                        # overlay
    word 0; word 0                # padding to 32 bytes
    head -c $((code_paras * 16)) < <(cat "$elf.code" /dev/zero)
    head -c $((data_paras * 16)) < <(cat "$elf.data" /dev/zero)
  } > "$exe"
  local bss_end
  bss_end=$(nm "$elf" | awk '$3=="__bss_end"{print $1}')
  echo "$(basename "$exe"): $size bytes; code $code_bytes bytes, data $data_bytes bytes," \
       "data and .bss $((16#$bss_end)) bytes of the 64 KB data segment"
}

link_exe "$out/VRASKO.EXE" "${objs[@]}" "$out/obj/dos_keyboard.o"

if [ "$tests" -eq 1 ]; then
  compile "$root/src/platform/dos/dos_keyboard.cpp" "$out/test/dos_keyboard.o" -DVRASKO_PAGE_DUMP
  compile "$root/tests/dos/page_dump.cpp" "$out/test/page_dump.o"
  link_exe "$out/test/VRASKO.EXE" "${objs[@]}" "$out/test/dos_keyboard.o" "$out/test/page_dump.o"
  g++ -m16 -c "$root/tests/dos/keys.s" -o "$out/test/keys.o"
  ld -m elf_i386 -Ttext=0x100 --oformat=binary -e start -o "$out/test/KEYS.COM" "$out/test/keys.o"
fi
