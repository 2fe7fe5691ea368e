#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset, clang: build-fuzz) and runs each
# for a fixed time from its committed seeds (new inputs go to a scratch
# directory, the seeds stay as they are); prints each target's executions,
# executions per second and coverage (libFuzzer's cov and ft).
# Usage: run-fuzz.sh SECONDS
set -euo pipefail
seconds=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bash "$root/scripts/install-deps.sh" cmake make clang libclang-rt-14-dev
build=$root/build-fuzz
(cd "$root" && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j2)
status=0
for target in "$build"/tests/fuzz/*_fuzz; do
  name=$(basename "$target")
  scratch=$(mktemp -d)
  log="$scratch/log"
  if ! "$target" -max_total_time="$seconds" -max_len=2048 -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$scratch/" \
      "$scratch" "$here/corpus/$name" >"$log" 2>&1; then
    echo "$name: FAILED"
    tail -40 "$log"
    ls "$scratch"/crash-* "$scratch"/leak-* "$scratch"/timeout-* 2>/dev/null || true
    status=1
    continue
  fi
  runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
  rate=$(awk '/stat::average_exec_per_sec/ {print $2}' "$log")
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1)
  echo "$name: ${runs:-?} runs in ${seconds}s (${rate:-?}/s), $cov"
  rm -rf "$scratch"
done
exit $status
