#!/usr/bin/env bash
# Builds everything and runs each benchmark program of <build>/bench
# (Google Benchmark) in turn; BENCH_ARGS go to every one of them (a filter
# such as --benchmark_filter=Peak).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build"
status=0
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" ${BENCH_ARGS:-} || status=1
done
exit $status
