#!/usr/bin/env bash
# Makes the example work zone with its generator: into the folder given
# (zone/ and tmp/ under it), or with --check into a scratch folder that is
# then compared, file by file, with the zone shipped in the folder given.
set -euo pipefail
tool=$1
if [ "${2:-}" = "--check" ]; then
  shipped=$3
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  bash "$0" "$tool" "$scratch"
  diff -r "$shipped/zone" "$scratch/zone"
  diff -r "$shipped/tmp" "$scratch/tmp"
  exit 0
fi
out=$2
rm -rf "$out/zone" "$out/tmp"
mkdir -p "$out/zone" "$out/tmp"
out=$(cd "$out" && pwd)
# An installation of its own whose tables set nothing.
home=$(mktemp -d)
mkdir -p "$home/config"
: > "$home/config/environ.cfg"
(cd "$out/tmp" && env -i PATH="$PATH" MVXZONE="$out/zone" MVXTMPDIR="$out/tmp" MVXHOME="$home" \
   ENVPATH="$home/config" TXTPATH="$home" MVXLANG=en MVXUNITS=mm "$tool" make)
rm -rf "$home"
# The generator's run leaves no marker or lock behind; nothing else is
# part of the zone.
rm -f "$out/tmp/journal"
