#!/usr/bin/env bash
# Builds everything and runs every test: the unit tests on the simulated PC
# under AddressSanitizer and UndefinedBehaviorSanitizer, the freestanding
# check of the core, and the end-to-end tests of the built program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" cmake g++ make libgtest-dev pkg-config libvterm-dev
cd "$root"
cmake --preset debug >/dev/null
cmake --build --preset debug -j"$(nproc)"
ctest --preset debug -j"$(nproc)"
