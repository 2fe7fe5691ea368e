#!/usr/bin/env bash
# Builds the core (the door, its kit, the text utilities and the shared
# platform code) as 16-bit freestanding code, links it into one object, and
# fails on any compile error, on any undefined symbol other than the
# platform's own services and memset/memcpy/memmove/memcmp, and on any static
# constructor section.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The DOS build's own flags (cmake/freestanding-flags.txt), one a line.
mapfile -t flags < <(grep '^-' "$root/cmake/freestanding-flags.txt")
flags+=(-std=c++20 -Wall -Wextra -Werror -I"$root/src")
objs=()
for src in "$root"/src/app/*.cpp "$root"/src/doorkit/*.cpp "$root"/src/util/*.cpp "$root"/src/platform/*.cpp; do
  obj="$work/$(basename "$src" .cpp).o"
  g++ "${flags[@]}" -c "$src" -o "$obj"
  objs+=("$obj")
done
ld -r -m elf_i386 -o "$work/core.o" "${objs[@]}"

# Names of the services the platform headers declare.
allowed=$(grep -hoE '\b[A-Z][A-Za-z0-9]*\s*\(' "$root"/src/platform/*.h | tr -d ' (' | sort -u)
fail=0
while read -r sym; do
  [ -z "$sym" ] && continue
  case "$sym" in memset|memcpy|memmove|memcmp) continue ;; esac
  name=$(echo "$sym" | c++filt | sed -E 's/\(.*//')
  if ! grep -qx "$name" <<<"$allowed"; then
    echo "undefined symbol not served by the platform: $name ($sym)"
    fail=1
  fi
done < <(nm -u "$work/core.o" | awk '{print $2}')

if objdump -h "$work/core.o" | grep -qE '\.(init_array|ctors)'; then
  echo "static constructors found (.init_array or .ctors)"
  fail=1
fi
if [ "$fail" -ne 0 ]; then
  exit 1
fi
echo "freestanding core: ${#objs[@]} files, $(size -A "$work/core.o" | awk '$1 ~ /^\.text/ {n += $2} END {print n}') bytes of code"
