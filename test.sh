#!/usr/bin/env bash
# Installs what is missing, builds the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole suite under CTest.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" "$top/build/test" -DCMAKE_BUILD_TYPE=Debug -DSTATION_SANITIZE=ON -DSTATION_TESTS=ON

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp"
cd "$top/build/test"
ctest --output-on-failure -j "${STATION_JOBS:-2}" "$@"
