#!/usr/bin/env bash
# Packs a linked DOS image (ELF, see src/platform/dos/dos.ld) into an MZ
# program: a 32-byte header without relocations, the code, then the data
# segment's image; SS = the data segment, SP near its top, and the memory DOS
# must give beyond the image is the rest of those 64 KB.
# Usage: dos-mz.sh IMAGE.elf PROGRAM.EXE
set -euo pipefail
elf=$1
exe=$2
objcopy -O binary -j .text "$elf" "$elf.code"
objcopy -O binary -j .data "$elf" "$elf.data"
code_bytes=$(stat -c %s "$elf.code")
data_bytes=$(stat -c %s "$elf.data")
code_paras=$(( (code_bytes + 15) / 16 ))
data_paras=$(( (data_bytes + 15) / 16 ))
size=$(( 32 + (code_paras + data_paras) * 16 ))
extra=$(( 0x1000 - data_paras ))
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
bss_end=$(nm "$elf" | awk '$3=="__bss_end"{print $1}')
echo "$(basename "$exe"): $size bytes; code $code_bytes bytes, data $data_bytes bytes," \
     "data and .bss $((16#$bss_end)) bytes of the 64 KB data segment"
