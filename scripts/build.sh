#!/usr/bin/env bash
# Configures and builds one flavour of the tree into build/<flavour>.
#   scripts/build.sh release      optimised, for running the program
#   scripts/build.sh ci           warnings as errors, with tests
#   scripts/build.sh sanitize     AddressSanitizer + UBSan, with tests
#   scripts/build.sh fuzz         the libFuzzer targets only (clang)
set -euo pipefail
cd "$(dirname "$0")/.."

flavour=${1:-release}
targets=()
case "$flavour" in
    release)  args=(-DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF) ;;
    ci)       args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_WERROR=ON) ;;
    sanitize) args=(-DCMAKE_BUILD_TYPE=Debug -DVANTREL_WERROR=ON -DVANTREL_SANITIZE=ON) ;;
    fuzz)     args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_WERROR=ON -DVANTREL_FUZZ=ON
                    -DVANTREL_TESTS=OFF -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)
              targets=(--target fuzzers) ;;
    *) echo "build: unknown flavour '$flavour'" >&2; exit 2 ;;
esac

# A compiler cache makes rebuilds after a checkout or in a second work tree cheap. Paths are
# taken relative to the tree, so that a clone in another folder hits the same entries.
if command -v ccache >/dev/null; then
    args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
fi

cmake -S . -B "build/$flavour" -G Ninja "${args[@]}" >/dev/null
cmake --build "build/$flavour" "${targets[@]}" -- -j"$(nproc)"
