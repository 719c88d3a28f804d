#!/usr/bin/env bash
# The test command: install what is needed, build, run every test; build the
# Debian package and check it unpacked; then the
# same suite again in an AddressSanitizer + UndefinedBehaviorSanitizer build
# (KLV_SKIP_SANITIZE=1 leaves that pass out).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export QT_QPA_PLATFORM=offscreen
# A test that hangs fails on its own after ten minutes instead of holding
# the whole run.
timeout=(--timeout 600)

bash scripts/build.sh -DKLV_WERROR=ON
ctest --test-dir "${KLV_BUILD_DIR:-build}" --output-on-failure -j"$(nproc)" "${timeout[@]}"

echo "== The Debian package, checked without installing it"
deb=$(bash scripts/package.sh | tail -n 1)
bash scripts/check-package.sh "$deb"

if [ "${KLV_SKIP_SANITIZE:-0}" != 1 ]; then
    echo "== The same tests with AddressSanitizer and UndefinedBehaviorSanitizer"
    # What the sanitizers can catch: all the code and its tests, not the
    # benchmarks nor the manual's pictures.
    # Warnings are judged by the build above; GCC 12's instrumented code
    # gives false ones (-Wstringop-overflow in the standard library), so
    # here they do not fail the build.
    KLV_BUILD_DIR=build-asan bash scripts/build.sh -DKLV_SANITIZE=ON -DKLV_BUILD_BENCH=OFF \
        -DKLV_BUILD_MANUAL=OFF -DKLV_WERROR=OFF
    ctest --test-dir build-asan --output-on-failure -j"$(nproc)" "${timeout[@]}"
fi
