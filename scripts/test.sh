#!/usr/bin/env bash
# The test command: install what is needed, build, run every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${KLV_BUILD_DIR:-build}" --output-on-failure -j"$(nproc)"
