#!/usr/bin/env bash
# Builds everything and runs every test: the unit tests on the simulated PC
# under AddressSanitizer and UndefinedBehaviorSanitizer, the freestanding
# check of the core, and the end-to-end tests of the built program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" cmake g++ make libgtest-dev pkg-config libvterm-dev faketime tzdata strace
# The end-to-end tests' board of a telnet server and the caller's telnet client.
bash "$root/scripts/install-deps.sh" socat inetutils-telnetd inetutils-telnet
# The Debian package's check.
bash "$root/scripts/install-deps.sh" lintian
# A second terminal emulator for the UTF-8 caller's screen, and tmux as a
# UTF-8 caller's terminal around the telnet client.
bash "$root/scripts/install-deps.sh" python3-pyte tmux
cd "$root"
cmake --preset debug >/dev/null
cmake --build --preset debug -j"$(nproc)"
ctest --preset debug -j"$(nproc)"

# Fuzz targets: each for a short fixed time from its committed seeds, under
# AddressSanitizer and UndefinedBehaviorSanitizer, in the fuzz preset's build.
bash "$root/tests/fuzz/run-fuzz.sh" 12

# Static analysis of our own sources: clang-tidy and cppcheck, no findings.
bash "$root/scripts/analyse.sh"

# The MS-DOS build (build-dos/VRASKO.EXE) in DOSBox: the help and the start-up
# errors with their exit codes, and the local pages against the expected pages.
bash "$root/tests/dos/run-dos-tests.sh"

# The Windows build (build-windows/vrasko.exe) under Wine: the unit tests of
# the shared parts and the Windows rooms, then the program end to end.
bash "$root/tests/win/run-win-tests.sh"

# The Debian package installed with dpkg and run as the README says: help,
# manual page, a local and a board's run (root only; the package is removed).
bash "$root/tests/install/install_test.sh"

# The README's pictures stay true: made afresh from the built program's real
# byte stream, they must equal the committed ones.
pictures=$(mktemp -d)
PICTURES_DIR=$pictures bash "$root/scripts/make-pictures.sh" >/dev/null
for png in "$root"/docs/pictures/*.png; do
  if ! cmp -s "$png" "$pictures/$(basename "$png")"; then
    echo "docs/pictures/$(basename "$png") no longer shows what the door sends: run scripts/make-pictures.sh"
    exit 1
  fi
done
rm -rf "$pictures"
echo "README pictures match the door's output"
