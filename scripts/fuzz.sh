#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and the address and
# undefined-behaviour sanitizers, then runs every target at once on its
# seed corpus (<folder>/fuzz/corpus/<target>) for FUZZ_SECONDS seconds
# (20 unless set). Fails when a target finds a fault, a leak or an input
# that takes over 10 seconds, or when a target has no corpus. New inputs
# and findings stay in the build directory; the corpora in the tree are
# only read. The targets' console output is dropped (their findings and
# libFuzzer's lines still reach the log), and every path given to a target
# is absolute: a target may work in a directory of its own while an input
# runs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh --fuzz
build=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-20}
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DMVX_FUZZ=ON -DMVX_SANITIZE=ON >/dev/null
cmake --build "$build" --target fuzz
case "$build" in
  /*) ;;
  *) build="$root/$build" ;;
esac
runs="$build/fuzz-runs"
rm -rf "$runs"
names=()
pids=()
for target in "$build"/fuzz/*; do
  name=$(basename "$target")
  corpus=$(compgen -G "*/fuzz/corpus/$name" || true)
  if [ -z "$corpus" ]; then
    echo "fuzz target $name has no seed corpus (<folder>/fuzz/corpus/$name)" >&2
    exit 1
  fi
  mkdir -p "$runs/$name/found"
  "$target" "$runs/$name/found" "$root/$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -close_fd_mask=3 -artifact_prefix="$runs/$name/" >"$runs/$name/log" 2>&1 &
  names+=("$name")
  pids+=($!)
done
status=0
for k in "${!pids[@]}"; do
  name=${names[$k]}
  if wait "${pids[$k]}"; then
    echo "fuzz $name: $(grep -E '^Done [0-9]+ runs' "$runs/$name/log" || echo done)"
  else
    echo "fuzz $name: FAILED (log and input in $runs/$name)" >&2
    tail -n 60 "$runs/$name/log" >&2
    status=1
  fi
done
exit $status
