#!/usr/bin/env bash
# Configures and builds the project into build/ (or $KLV_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${KLV_BUILD_DIR:-build}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$dir" -j"$(nproc)"
