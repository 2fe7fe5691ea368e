#!/usr/bin/env bash
# Runs every fuzz target longer than the tests do (default 600 s each) from
# its committed seeds, in the fuzz preset's build, and prints each target's
# executions, executions per second and coverage. Usage: bench/fuzz-long.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tests/fuzz/run-fuzz.sh" "${1:-600}"
