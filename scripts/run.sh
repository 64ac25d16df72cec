#!/usr/bin/env bash
# Builds everything, names the programs that stand, and runs the main job:
# zclip on the demonstration work zone of examples/zclip, copied to a
# scratch directory, showing its console and the clipped point file beside
# the path it read.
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
echo "Programs built: ${standing[*]}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r examples/zclip/zone examples/zclip/tmp "$scratch/"
mkdir -p "$scratch/home/config"
: >"$scratch/home/config/environ.cfg"
echo
echo "zclip on the work zone of examples/zclip (tool path 7, limit 3.5 above the part):"
status=0
(cd "$scratch" && env MVXZONE="$scratch/zone" MVXTMPDIR="$scratch/tmp" MVXHOME="$scratch/home" \
  ENVPATH="$scratch/home/config" MVXUNITS=mm "$OLDPWD/$build/bin/zclip") | sed 's/^/  | /' || status=$?
echo
paste -d '|' <(echo "outil7.res (read)"; tr -d '\r' <"$scratch/zone/outil7.res") \
  <(echo "\$TMP/outil.res (written)"; tr -d '\r' <"$scratch/tmp/outil.res") |
  awk -F'|' '{ printf "  %-38s  %s\n", $1, $2 }'
exit $status
