#!/usr/bin/env bash
# Runs clang-tidy with the project's checks (.clang-tidy) over the program's sources, against
# the compile commands of build/ci (scripts/build.sh ci first). Any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
tidy=$(command -v run-clang-tidy || command -v run-clang-tidy-14)
"$tidy" -quiet -p build/ci -j"$(nproc)" "^$root/src/" >build/ci/tidy.log 2>&1 || {
    grep -E 'error:|warning:' -A3 build/ci/tidy.log || tail -n 40 build/ci/tidy.log
    exit 1
}
echo "tidy: clean"
