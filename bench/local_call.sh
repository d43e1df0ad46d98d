#!/usr/bin/env bash
# Builds the door when needed and measures a local logon: start-up to the logo, CPU
# time while waiting at the main menu, peak resident memory. Not run by CTest.
#   bench/local_call.sh [BUILD_DIR] [SECONDS_AT_MENU]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
[ -f "$build/build.ninja" ] || cmake -S "$top" -B "$build" -G Ninja
cmake --build "$build" --target quarrybox
exec python3 "$top/bench/local_call.py" "$build/src/main/quarrybox" "${2:-10}"
