#!/usr/bin/env bash
# Sets up the machine, builds Vantrel and starts it. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release
exec build/release/bin/vantrel "$@"
