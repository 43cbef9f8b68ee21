#!/usr/bin/env bash
# Configures (once) and builds one build tree.
#   scripts/build.sh BUILD_DIR [cmake options...]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"; shift
jobs="${STATION_JOBS:-$(nproc 2>/dev/null || echo 2)}"

stamp="$dir/.configure-args"
args="$*"
if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$args" ]; then
  cmake -S "$top" -B "$dir" -G Ninja "$@"
  echo "$args" > "$stamp"
fi
cmake --build "$dir" -j "$jobs"
# Qt's form compiler rewrites a form's header during the build, after Ninja has
# decided what is out of date: a second pass compiles what includes it (and
# costs nothing when no form changed).
cmake --build "$dir" -j "$jobs"
