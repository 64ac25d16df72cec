#!/usr/bin/env bash
# Builds everything and names the programs that stand; until a program
# stands there is no job to run, and it says so. Runs the job of each
# program that stands on its example input.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build"
programs=(ncpost igesin zclip curvetrack)
standing=()
for p in "${programs[@]}"; do
  [ -x "$build/bin/$p" ] && standing+=("$p")
done
if [ ${#standing[@]} -eq 0 ]; then
  echo "Built the support library; no program stands yet (ncpost, igesin, zclip, curvetrack are to come)."
  exit 0
fi
echo "Programs built: ${standing[*]}"

# The section-curve tracker's job: a copy of examples/curvetrack as its
# $TMP (the tree is only read), then what the run wrote there.
if [ -x "$build/bin/curvetrack" ]; then
  work="$build/examples/curvetrack"
  rm -rf "$work"
  mkdir -p "$work"
  cp examples/curvetrack/* "$work/"
  echo "curvetrack on $work:"
  (cd "$work" && env -i MVXTMPDIR="$(pwd)" "$OLDPWD/$build/bin/curvetrack")
  echo "curvetrack wrote:"
  (cd "$work" && for f in *; do [ -e "$OLDPWD/examples/curvetrack/$f" ] || printf '  %-14s %8d bytes\n' "$f" "$(stat -c %s "$f")"; done)
fi

# igesin's job: its demonstration zone in batch, then interactively.
if [ -x "$build/bin/igesin" ]; then
  echo
  bash scripts/demo_iges.sh "$build"
fi
