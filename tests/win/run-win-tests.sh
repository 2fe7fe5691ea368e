#!/usr/bin/env bash
# Builds the Windows program and its test programs (the windows preset), and
# the 32-bit program (windows32), and runs the 64-bit ones under Wine, in a prefix made for this run and removed after it,
# with no display: the unit tests of the shared parts and the Windows rooms,
# then the end-to-end cases (tests/win/win_e2e.py), which hold the caller's
# bytes against the Linux program's (build-debug/vrasko, built when missing),
# and the zip package (scripts/package-windows.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bash "$root/scripts/install-deps.sh" g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest \
  wine wine64 python3 tmux zip unzip
cd "$root"
cmake --preset windows -DVRASKO_TESTS=ON >/dev/null
cmake --build --preset windows -j2 --target vrasko_win win_tests >/dev/null
zip=$(bash "$root/scripts/package-windows.sh")
# The 32-bit program is built (its zip too) but not run: Debian's wine64
# alone runs 64-bit programs only.
bash "$root/scripts/package-windows.sh" windows32 >/dev/null
linux=$root/build-debug/vrasko
if [ ! -x "$linux" ]; then
  cmake --preset debug >/dev/null
  cmake --build --preset debug -j2 --target vrasko >/dev/null
fi

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
# The prefix is made once, and its server kept for the run's programs.
timeout -k 5 120 wineboot -i >/dev/null 2>&1
wineserver -p >/dev/null 2>&1 || true

timeout -k 5 120 wine "$root/build-windows/tests/vrasko_win_tests.exe" --gtest_brief=1
python3 "$root/tests/win/win_e2e.py" "$root/build-windows" "$linux" "$zip"
echo "Windows tests passed"
