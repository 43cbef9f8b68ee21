#!/usr/bin/env bash
# Installs what is missing, builds the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole suite under CTest.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
"$top/scripts/install-deps.sh"
# Line tables only (-g1): sanitizer reports still name file and line, and
# the build is a sixth faster than with full debug information. Debugging a
# test wants a build of its own with plain -g.
"$top/scripts/build.sh" "$top/build/test" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
  -DSTATION_SANITIZE=ON -DSTATION_TESTS=ON -DSTATION_UNITY=ON -DSTATION_PCH=ON

# The browser test's driver (puppeteer-core; it downloads no browser), installed
# when missing and again only when its lock file changes.
web="$top/tests/web/browser"
if [ ! -f "$web/node_modules/.package-lock.json" ] || [ "$web/package-lock.json" -nt "$web/node_modules/.package-lock.json" ]; then
  (cd "$web" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$top/build/test"
# Four tests at a time on two cores: most of a test's time is waiting on the
# simulated radar's clock (at two at a time the suite used 0.9 of the two
# cores; at four, 1.5, and it takes 250 s instead of 464 s).
ctest --output-on-failure -j "${STATION_TEST_JOBS:-4}" "$@"
