#!/usr/bin/env bash
# Builds the door and runs it in local mode on this terminal with the sample
# configuration: type a name (or Enter), watch the bar, press Enter.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" cmake g++ make
cmake --preset release -S "$root" -DVRASKO_TESTS=OFF >/dev/null
cmake --build --preset release -j"$(nproc)" >/dev/null
cd "$root/examples"
exec "$root/build/vrasko" MyDoor ADOPT /L "$@"
