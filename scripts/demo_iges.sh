#!/usr/bin/env bash
# The main job of igesin: the demonstration work zone of examples/iges,
# copied to a scratch directory, converted in batch (its pending surface
# job), then the same file converted interactively, its answers on
# standard input, to show the summary that a batch run does not print.
#     scripts/demo_iges.sh <build directory>
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r examples/iges/zone "$scratch/zone"
mkdir -p "$scratch/tmp" "$scratch/home/config" "$scratch/cfg"
: >"$scratch/home/config/environ.cfg"
igesin() {
  (cd "$scratch/zone" && env TXTPATH="$OLDPWD/examples/iges" MVXLANG=en MVXZONE=. MVXTMPDIR="$scratch/tmp" \
    MVXHOME="$scratch/home" ENVPATH="$scratch/home/config" CFGPATH="$scratch/cfg" "$build/bin/igesin")
}
jobs() { "$build/bin/make_iges_zone" --jobs "$scratch/zone" | sed 's/^/  /'; }

echo "igesin in batch on the work zone of examples/iges (trigger \$TMP/int.tmp):"
jobs
: >"$scratch/tmp/int.tmp"
status=0
out=$(igesin </dev/null) || status=$?
# A batch run asks nothing and prints no summary.
printf '%s\n' "$out" | sed '/^$/d; s/^/  | /'
echo "  exit status $status; after the run:"
jobs
echo "  part.mvx, its first lines:"
head -n 4 "$scratch/zone/part.mvx" | tr -d '\r' | sed 's/^/    /'
if [ -s "$scratch/zone/mvxigspt.dat" ]; then
  echo "  mvxigspt.dat:"
  tr -d '\r' <"$scratch/zone/mvxigspt.dat" | sed 's/^/    /'
else
  echo "  mvxigspt.dat: empty (every entity converted)"
fi
echo
echo "igesin interactively on the same file (surfaces, curves, then quit), its summaries:"
printf 'part\nS\n\n\nC\n\n\nQ\n' | igesin | tr -d '\r' |
  awk '/^Conversion summary/ { on = 1 } /^=+$/ { on = 0 } on && NF' | sed 's/^/  | /' || status=$?
exit $status
