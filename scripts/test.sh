#!/usr/bin/env bash
# Sets up the machine, builds Vantrel with warnings as errors and runs every test; then
# builds again under AddressSanitizer + UBSan and runs the tests once more.
#   SKIP_SANITIZE=1 scripts/test.sh    only the first pass
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
scripts/build.sh ci
ctest --test-dir build/ci --output-on-failure -j"$jobs"

if [[ "${SKIP_SANITIZE:-0}" != 1 ]]; then
    scripts/build.sh sanitize
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir build/sanitize --output-on-failure -j"$jobs"
fi
