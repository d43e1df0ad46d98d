#!/usr/bin/env bash
# Builds the door and its outside programs when needed and measures one download of a
# 20 MB file through the door against sz to rz over the same kind of pty. Not run by CTest.
#   bench/download_throughput.sh [BUILD_DIR] [MEGABYTES] [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
[ -f "$build/build.ninja" ] || cmake -S "$top" -B "$build" -G Ninja
cmake --build "$build" --target quarrybox
exec python3 "$top/bench/download_throughput.py" "$build" "${2:-20}" "${3:-3}"
