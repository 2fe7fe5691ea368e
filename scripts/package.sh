#!/usr/bin/env bash
# Builds the Debian package build/vrasko_1.0_amd64.deb from a release build:
# the program, its manual page and the samples (see the install rules in
# CMakeLists.txt). Dependencies come from dpkg-shlibdeps.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" cmake g++ make dpkg-dev

cmake --preset release -S "$root" -DVRASKO_TESTS=OFF >/dev/null
cmake --build --preset release -j2 >/dev/null
cd "$root/build"
# cpack reports progress on standard error; show it only when it fails.
if ! log=$(cpack -G DEB 2>&1); then
  echo "$log" >&2
  exit 1
fi
ls "$root"/build/vrasko_*.deb
