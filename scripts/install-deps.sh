#!/usr/bin/env bash
# Installs the Debian packages the station needs to build, test and run,
# and only those that are missing, so a second run costs a dpkg query.
#   scripts/install-deps.sh [MORE PACKAGES...]
# The package check's own tools (lintian, systemd-analyze) are asked for by
# that script alone: a test run does not pay for them.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qtbase5-dev qtbase5-dev-tools
  libgtest-dev libgmock-dev libbenchmark-dev
  libdeflate-dev
  libzstd-dev zlib1g-dev
  netcat-openbsd
  libcivetweb-dev libpng-dev chromium
  libsystemd-dev mold
  protobuf-compiler libprotobuf-dev
  dpkg-dev
  gpsd iproute2
)
# The browser test's driver comes from the npm registry; Node.js from any
# source will do, Debian's when there is none.
if ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
