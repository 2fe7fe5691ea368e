#!/usr/bin/env bash
# Runs every fuzz target longer than the tests do (default 600 s each) from
# its committed seeds, in the fuzz build, and prints each target's executions,
# executions per second and coverage. Usage: bench/fuzz-long.sh [SECONDS [BUILD_DIR]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
build=${2:-$root/build-fuzz}
bash "$root/scripts/install-deps.sh" cmake make clang libclang-rt-14-dev
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DVRASKO_FUZZ=ON >/dev/null
cmake --build "$build" -j2
bash "$root/tests/fuzz/run-fuzz.sh" "$build" "$seconds"
