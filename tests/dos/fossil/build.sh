#!/usr/bin/env bash
# Builds the modem caller tests' DOS programs into the directory given
# (default build-dos/caller): FOSSIL.COM, the test FOSSIL driver, and
# BOARD.COM, the board's answer and hang-up step.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=${1:-$root/build-dos/caller}
mkdir -p "$out"
com() {
  local src=$1 name=$2
  as --32 -o "$out/$name.o" "$src"
  ld -m elf_i386 -Ttext=0x100 --oformat=binary -e start -o "$out/$name.COM" "$out/$name.o"
}
com "$root/tests/dos/fossil/fossil.s" FOSSIL
com "$root/tests/dos/board.s" BOARD
