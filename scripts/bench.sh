#!/usr/bin/env bash
# Builds everything (the optimised build with debug information that the
# tests use) and runs every benchmark program: those of bench/ and the
# subsystems' own. Extra arguments go to each benchmark (a filter such as
# --benchmark_filter=Whole).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --bench
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build"
status=0
while IFS= read -r b; do
  echo "== $(basename "$b")"
  "$b" "$@" || status=1
done < <(find "$build" -type f -name '*_bench' -perm -u+x | sort)
exit $status
