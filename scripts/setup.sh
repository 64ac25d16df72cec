#!/usr/bin/env bash
# Installs what is missing (Debian packages): always what building and
# running the programs need; with --tests what the tests need beside that,
# with --bench what the benchmarks need, with --fuzz the compiler and the
# runtime of the fuzz targets.
#     scripts/setup.sh [--tests] [--bench] [--fuzz]
set -euo pipefail

tests=0 bench=0 fuzz=0
for a in "$@"; do
  case $a in
    --tests) tests=1 ;;
    --bench) bench=1 ;;
    --fuzz) fuzz=1 ;;
    *) echo "usage: scripts/setup.sh [--tests] [--bench] [--fuzz]" >&2; exit 2 ;;
  esac
done

install_packages() {
  if [ "$(id -u)" = 0 ]; then
    apt-get update -q && apt-get install -y -q "$@"
  elif command -v sudo >/dev/null; then
    sudo apt-get update -q && sudo apt-get install -y -q "$@"
  else
    echo "missing packages: $* (install them as root)" >&2
    exit 1
  fi
}

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
# The build takes in the unit tests, so it needs the test framework.
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/gmock/gmock.h ] || need+=(libgmock-dev)
if [ $tests = 1 ]; then
  # The report tests render a PostScript report; the benchmarks are built
  # with the tests, so that they are compiled whenever the tests run.
  command -v gs >/dev/null || need+=(ghostscript)
  [ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
fi
if [ $bench = 1 ]; then
  [ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
  # The ncpost benchmark measures the peak memory of a run with it.
  [ -x /usr/bin/time ] || need+=(time)
fi
if [ $fuzz = 1 ]; then
  command -v clang++ >/dev/null || need+=(clang)
fi
if [ ${#need[@]} -gt 0 ]; then
  # One package named twice (--tests --bench) is asked for once.
  mapfile -t need < <(printf '%s\n' "${need[@]}" | sort -u)
  install_packages "${need[@]}"
fi

# The fuzz targets need clang's libFuzzer runtime, which Debian ships in a
# package of its own beside the compiler.
if [ $fuzz = 1 ] && ! compgen -G "$(clang++ -print-resource-dir)/lib/*/libclang_rt.fuzzer*.a" >/dev/null; then
  install_packages "libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"
fi
