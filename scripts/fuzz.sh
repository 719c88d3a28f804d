#!/usr/bin/env bash
# Builds every fuzz target with clang and runs each for N seconds
# (first argument, else $FUZZ_SECONDS, else 30). Fails on any crash.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-${FUZZ_SECONDS:-30}}"
build="${KLV_FUZZ_BUILD_DIR:-build-fuzz}"

bash scripts/deps.sh --fuzz
CXX="${CXX:-clang++}" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKLV_BUILD_FUZZ=ON -DKLV_BUILD_GUI=OFF -DKLV_BUILD_TESTS=OFF -DKLV_BUILD_BENCH=OFF
targets=()
for src in fuzz/fuzz_*.cpp; do
    targets+=("$(basename "$src" .cpp)")
done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

failed=()
for name in "${targets[@]}"; do
    exe="$build/bin/$name"
    corpus="$build/fuzz-corpus/$name"
    mkdir -p "$corpus"
    # Inputs kept in the source tree (cases found before) are read as well.
    seeds=()
    [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
    echo "== $name: ${seconds}s"
    # Findings land in the build folder, never in the source tree.
    if ! "$exe" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$build/fuzz-artifacts-$name-" "$corpus" "${seeds[@]}"; then
        failed+=("$name")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzz targets that crashed: ${failed[*]}" >&2
    exit 1
fi
echo "All fuzz targets ran ${seconds}s without a crash."
