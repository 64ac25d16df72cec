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

# The NC post-processor on the example work zone (examples/ncpost): the
# zone is copied to a scratch directory, where the run writes its NC
# programs, ncfile.lis, posoutil.res and the journal records.
if [ -x "$build/bin/ncpost" ]; then
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  cp -r examples/ncpost/zone examples/ncpost/tmp "$scratch/"
  mkdir -p "$scratch/home/config" "$scratch/out"
  : > "$scratch/home/config/environ.cfg"
  ncpost_env=(MVXZONE="$scratch/zone" MVXTMPDIR="$scratch/tmp" MVXHOME="$scratch/home"
              ENVPATH="$scratch/home/config" TXTPATH="$scratch/tmp" MVXLANG=en MVXUNITS=mm
              MVXDATAOUT="$scratch/out")
  echo
  echo "== ncpost on examples/ncpost (console)"
  bin=$(cd "$build/bin" && pwd)
  status=0
  (cd "$scratch/zone" && env -i PATH="$PATH" "${ncpost_env[@]}" "$bin/ncpost") || status=$?
  echo "(exit status $status)"
  echo "== ncfile.lis"
  cat "$scratch/zone/ncfile.lis"
  for f in "$scratch"/out/*; do
    echo "== $(basename "$f")"
    cat "$f"
  done
  echo "== journal records 30 and 36"
  env -i PATH="$PATH" "${ncpost_env[@]}" "$build/examples/ncpost/ncpost_example" journal
fi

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
