#!/usr/bin/env bash
# Installs what is missing, builds, and starts the station in ./run/, which is
# its working directory and so its data root.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" "$top/build/release" -DCMAKE_BUILD_TYPE=Release -DSTATION_TESTS=OFF

mkdir -p "$top/run"
cd "$top/run"
echo "Starting radarstation in $top/run (data in run/data/radar/)."
echo "Command port: 50401 (try: nc localhost 50401, then 'get radar.state')."
exec "$top/build/release/bin/radarstation" "$@"
