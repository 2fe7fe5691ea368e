#!/usr/bin/env bash
# Runs the unit tests once under valgrind's memcheck, in a build without the
# sanitizers (build-valgrind): the core on the simulated PC, the terminal
# oracle, and the Linux program's pure parts and caller's line. Fails on any
# memory error or leak. Slow; run by hand. Usage: scripts/valgrind-tests.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" cmake g++ make libgtest-dev pkg-config libvterm-dev valgrind
cd "$root"
cmake -S . -B build-valgrind -DCMAKE_BUILD_TYPE=Debug >/dev/null
tests=(vrasko_tests vrasko_host_tests vrasko_line_tests vrasko_oracle)
cmake --build build-valgrind -j2 --target "${tests[@]}"
status=0
for test in "${tests[@]}"; do
  echo "== $test"
  if ! valgrind --tool=memcheck --error-exitcode=1 --leak-check=full \
      --errors-for-leak-kinds=definite,indirect --quiet "build-valgrind/tests/$test" --gtest_brief=1; then
    status=1
  fi
done
exit $status
