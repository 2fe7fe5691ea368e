#!/usr/bin/env bash
# Builds the Windows package build-windows/vrasko-1.0-win64.zip from the
# windows preset's build: the program (stripped), the sample configuration,
# drop files and user list, and README.TXT (docs/README-windows.txt), every
# text with CR LF line ends, names in capitals as DOS and Windows boards
# write them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" cmake g++-mingw-w64-x86-64-posix zip

cmake --preset windows -S "$root" >/dev/null
cmake --build --preset windows -j2 --target vrasko_win >/dev/null
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
x86_64-w64-mingw32-strip -o "$stage/VRASKO.EXE" "$root/build-windows/vrasko.exe"
# Texts as Windows editors want them: CR LF, whatever the checkout has.
crlf() {
  sed -e 's/\r$//' -e 's/$/\r/' "$1" > "$stage/$2"
}
crlf "$root/examples/vrasko.cfg" VRASKO.CFG
crlf "$root/examples/DOOR.SYS" DOOR.SYS
crlf "$root/examples/DOOR32.SYS" DOOR32.SYS
crlf "$root/examples/users.txt" USERS.TXT
crlf "$root/docs/README-windows.txt" README.TXT
zip="$root/build-windows/vrasko-1.0-win64.zip"
rm -f "$zip"
(cd "$stage" && zip -q -X "$zip" VRASKO.EXE VRASKO.CFG DOOR.SYS DOOR32.SYS USERS.TXT README.TXT)
echo "$zip"
