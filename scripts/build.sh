#!/usr/bin/env bash
# Configures and builds the project into build/ (or $KLV_BUILD_DIR); with
# KLV_BUILD_TARGETS set, only those targets (space-separated).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${KLV_BUILD_DIR:-build}
launcher=()
if command -v ccache >/dev/null; then
    # Paths below the checkout's parent are hashed relative, so clones and
    # work trees share one cache.
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(cd .. && pwd)}
    # The debug information's folder is left out of the hash: without this a
    # build with -g hashes its own folder and no other clone ever hits.
    export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
    # Precompiled headers: ccache cannot see the macros and time macros
    # behind a .gch, and says so by not caching unless told to trust them.
    export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros}
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@"
targets=()
for t in ${KLV_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
