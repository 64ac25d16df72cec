#!/usr/bin/env bash
# Builds everything, names the programs that stand and runs the main job
# of igesin (scripts/demo_iges.sh).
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

# The main job of igesin.
echo
bash scripts/demo_iges.sh "$build"
