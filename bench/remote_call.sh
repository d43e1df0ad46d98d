#!/usr/bin/env bash
# Builds the door when needed and measures a remote call over a pty: CPU idle at the
# main menu, throughput and write calls of long screens to the caller, key-to-echo
# latency at a line input. Not run by CTest.
#   bench/remote_call.sh [BUILD_DIR] [SECONDS_AT_MENU] [KEYS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
[ -f "$build/build.ninja" ] || cmake -S "$top" -B "$build" -G Ninja
cmake --build "$build" --target quarrybox
exec python3 "$top/bench/remote_call.py" "$build/src/main/quarrybox" "${2:-10}" "${3:-200}"
