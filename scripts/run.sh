#!/usr/bin/env bash
# Builds everything and names the programs that stand; until a program
# stands there is no job to run, and it says so. Runs the job of each
# program that stands on its example input (curvetrack, then zclip).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
# The build's own lines only when it fails.
if ! log=$(cmake --build "$build" 2>&1); then
  echo "$log"
  exit 1
fi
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

# The NC post-processor's job: a copy of examples/ncpost (a work zone and
# its $TMP) in a scratch directory, run in the zone with an environment of
# its own; its console, ncfile.lis, the NC programs and journal records 30
# and 36.
if [ -x "$build/bin/ncpost" ]; then
  nc_scratch=$(mktemp -d)
  cp -r examples/ncpost/zone examples/ncpost/tmp "$nc_scratch/"
  mkdir -p "$nc_scratch/home/config" "$nc_scratch/out"
  : >"$nc_scratch/home/config/environ.cfg"
  nc_env=(MVXZONE="$nc_scratch/zone" MVXTMPDIR="$nc_scratch/tmp" MVXHOME="$nc_scratch/home"
          ENVPATH="$nc_scratch/home/config" TXTPATH="$nc_scratch/tmp" MVXLANG=en MVXUNITS=mm
          MVXDATAOUT="$nc_scratch/out")
  bin=$(cd "$build/bin" && pwd)
  echo
  echo "ncpost on the work zone of examples/ncpost (tool path 1, two passes, start moves, a split after block 300):"
  status=0
  (cd "$nc_scratch/zone" && env -i "${nc_env[@]}" "$bin/ncpost") | sed 's/^/  | /' || status=$?
  echo "  (exit status $status)"
  echo "ncfile.lis:"
  tr -d '\r' <"$nc_scratch/zone/ncfile.lis" | sed 's/^/  | /'
  for f in "$nc_scratch"/out/*; do
    echo "$(basename "$f"):"
    tr -d '\r' <"$f" | sed 's/^/  | /'
  done
  echo "journal records 30 and 36:"
  env -i "${nc_env[@]}" "$bin/make_ncpost_zone" --records "$nc_scratch/zone" | sed 's/^/  | /'
  rm -rf "$nc_scratch"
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

# The clipper's job: a copy of examples/zclip (a work zone and its $TMP)
# in a scratch directory, run with an environment of its own; its console,
# then the path it read beside the clipped file.
if [ -x "$build/bin/zclip" ]; then
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  cp -r examples/zclip/zone examples/zclip/tmp "$scratch/"
  mkdir -p "$scratch/home/config"
  : >"$scratch/home/config/environ.cfg"
  echo
  echo "zclip on the work zone of examples/zclip (tool path 7, limit 3.5 above the part):"
  (cd "$scratch" && env -i MVXZONE="$scratch/zone" MVXTMPDIR="$scratch/tmp" MVXHOME="$scratch/home" \
    ENVPATH="$scratch/home/config" MVXUNITS=mm "$OLDPWD/$build/bin/zclip") | sed 's/^/  | /'
  echo
  paste -d '|' <(echo "outil7.res (read)"; tr -d '\r' <"$scratch/zone/outil7.res") \
    <(echo "\$TMP/outil.res (written)"; tr -d '\r' <"$scratch/tmp/outil.res") |
    awk -F'|' '{ printf "  %-38s  %s\n", $1, $2 }'
fi

# igesin's job: its demonstration zone in batch, then interactively.
if [ -x "$build/bin/igesin" ]; then
  echo
  bash scripts/demo_iges.sh "$build"
fi
