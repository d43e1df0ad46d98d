#!/usr/bin/env bash
# Builds the door, its outside programs and the benchmarks when needed, then runs every
# benchmark against its floor and prints one table. Not run by CTest.
#   bench/run_all.sh [BUILD_DIR] [--runs N] [NAME...]    (names: bench/run_all.py)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ] && [ -d "$1" ]; then
  build=$(cd "$1" && pwd)
  shift
fi
[ -f "$build/build.ninja" ] || cmake -S "$top" -B "$build" -G Ninja
cmake --build "$build" --target quarrybox catalogue_scans_bench output_path_bench curses_floor
exec python3 "$top/bench/run_all.py" "$build" "$@"
