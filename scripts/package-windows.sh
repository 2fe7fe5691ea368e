#!/usr/bin/env bash
# Builds the Windows package build-windows/vrasko-1.0-win64.zip from the
# windows preset's build (with "windows32": build-windows32/vrasko-1.0-win32.zip
# for 32-bit Windows): the program (stripped), the sample configuration, drop
# files and user list, and README.TXT (docs/README-windows.txt), every text
# with CR LF line ends, names in capitals as DOS and Windows boards write them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-windows}
case "$preset" in
  windows) cpu=x86_64 bits=64 ;;
  windows32) cpu=i686 bits=32 ;;
  *) echo "usage: $0 [windows|windows32]" >&2; exit 2 ;;
esac
bash "$root/scripts/install-deps.sh" cmake "g++-mingw-w64-${cpu//_/-}-posix" zip

cmake --preset "$preset" -S "$root" >/dev/null
cmake --build --preset "$preset" -j2 --target vrasko_win >/dev/null
build=$root/build-$preset
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
"$cpu-w64-mingw32-strip" -o "$stage/VRASKO.EXE" "$build/vrasko.exe"
# Texts as Windows editors want them: CR LF, whatever the checkout has.
crlf() {
  sed -e 's/\r$//' -e 's/$/\r/' "$1" > "$stage/$2"
}
crlf "$root/examples/vrasko.cfg" VRASKO.CFG
crlf "$root/examples/DOOR.SYS" DOOR.SYS
crlf "$root/examples/DOOR32.SYS" DOOR32.SYS
crlf "$root/examples/users.txt" USERS.TXT
crlf "$root/docs/README-windows.txt" README.TXT
zip="$build/vrasko-1.0-win$bits.zip"
rm -f "$zip"
(cd "$stage" && zip -q -X "$zip" VRASKO.EXE VRASKO.CFG DOOR.SYS DOOR32.SYS USERS.TXT README.TXT)
echo "$zip"
