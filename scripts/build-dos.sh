#!/usr/bin/env bash
# Builds the door for MS-DOS (a 386 or later, real mode) from the same core
# sources as the Linux program, with the dos preset (cmake/dos-toolchain.cmake,
# src/platform/dos/CMakeLists.txt): build-dos/VRASKO.EXE. With --tests it also
# builds what the DOSBox tests run: build-dos/test/VRASKO.EXE (the same door,
# dumping the page when the key prompt starts to wait) and KEYS.COM (puts
# keys into the BIOS keyboard buffer).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
targets=(--target vrasko_dos_exe)
[ "${1:-}" = "--tests" ] && targets+=(dos_tests)
cd "$root"
cmake --preset dos >/dev/null
cmake --build --preset dos -j2 "${targets[@]}"
