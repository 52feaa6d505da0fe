#!/usr/bin/env bash
# Sets up the machine, builds Vantrel with warnings as errors and runs every test; then
# builds again under AddressSanitizer + UBSan and runs the tests once more; last, builds the
# fuzzers (clang) and replays their seed inputs, so that they keep building and working.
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

    scripts/build.sh fuzz
    log=$(mktemp)
    for corpus in fuzz/corpus/*/; do
        fuzzer=build/fuzz/bin/$(basename "$corpus")_fuzzer
        if ! "$fuzzer" -runs=0 "$corpus" >"$log" 2>&1; then
            cat "$log"
            exit 1
        fi
        echo "$(basename "$fuzzer"): $(tail -n 1 "$log")"
    done
    rm -f "$log"
fi
