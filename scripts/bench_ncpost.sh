#!/usr/bin/env bash
# The post-processor's benchmark: its speed against a bare loop writing
# the same lines on 1,000,000 points, then its peak resident size on 1 and
# 3 million points (flat: the tool path is read and written as a stream).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target ncpost_bench
"$build/ncpost/ncpost_bench" --points=1000000 --benchmark_color=false
if [ -x /usr/bin/time ]; then
  for n in 1000000 3000000; do "$build/ncpost/ncpost_bench" --points=$n --peak-memory; done
else
  echo "no /usr/bin/time: the peak memory is not measured"
fi
