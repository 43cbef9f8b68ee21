#!/usr/bin/env bash
# Builds the release station and packs it as a Debian package:
#   scripts/package.sh            -> build/package/radarstation_<version>_amd64.deb
# The path of the package is the last line printed.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh"
dir="$top/build/package"
"$top/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Release -DSTATION_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr
(cd "$dir" && cpack -G DEB -B "$dir/deb" >/dev/null)
deb="$(ls -t "$dir"/deb/radarstation_*_amd64.deb | head -n 1)"
echo "$deb"
