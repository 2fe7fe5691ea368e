#!/usr/bin/env bash
# Static analysis of the project's own sources; fails on any finding.
#   clang-tidy (.clang-tidy): the core, the Linux backend, the simulated PC,
#     the benchmarks (the analyse preset's compile commands) and the fuzz
#     targets (the fuzz preset's), two files at a time.
#   cppcheck: warning, performance and portability on src/, tests/ and bench/;
#     suppressions by name with their reasons in .cppcheck-suppressions.
# Usage: scripts/analyse.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" cmake clang clang-tidy cppcheck libgtest-dev pkg-config \
  libvterm-dev libclang-rt-14-dev
cd "$root"

# Compile commands only: configuring is enough, nothing is built.
cmake --preset analyse >/dev/null
cmake --preset fuzz >/dev/null

tidy=$(command -v clang-tidy-14 || command -v clang-tidy)
status=0
echo "clang-tidy: core, Linux backend, simulated PC, benchmarks"
if ! ls src/app/*.cpp src/doorkit/*.cpp src/util/*.cpp src/platform/*.cpp \
    src/platform/hosted/*.cpp src/platform/host/*.cpp tests/sim/*.cpp bench/*.cpp |
    xargs -n1 -P2 "$tidy" -p build-analyse --quiet 2>/dev/null; then
  status=1
fi
echo "clang-tidy: fuzz targets"
if ! ls tests/fuzz/*.cpp | xargs -n1 -P2 "$tidy" -p build-fuzz --quiet 2>/dev/null; then
  status=1
fi

echo "cppcheck: src, tests, bench"
# The definitions CMake gives the tests' sources, so every file parses.
if ! cppcheck --enable=warning,performance,portability --std=c++20 --language=c++ -j2 \
    --quiet --error-exitcode=1 --inline-suppr --suppressions-list=.cppcheck-suppressions \
    --library=googletest --library=posix --library=gnu -I src -I tests \
    -DVRASKO_FIXTURES='""' -DVRASKO_EXAMPLES='""' -DVRASKO_PROGRAM='""' \
    src tests bench; then
  status=1
fi

if [ "$status" -ne 0 ]; then
  echo "analysis: findings above"
  exit 1
fi
echo "analysis: no findings"
