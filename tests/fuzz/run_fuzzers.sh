#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own build folder (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each for a bounded time from the seed corpus kept in
# tests/fuzz/corpus, printing the executions each ran. Inputs it finds go to the build folder,
# never into the repository; a finding stops the run with the target's report.
#
# Usage: tests/fuzz/run_fuzzers.sh [seconds per target, default 20]   (FUZZ_BUILD: build folder)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-20}
build=${FUZZ_BUILD:-build-fuzz}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DZELMOR_FUZZ=ON -DZELMOR_TESTS=OFF >/dev/null
cmake --build "$build"

for target in line_sorter area_sort area_move; do
    found="$build/corpus/$target"
    log="$build/fuzz_$target.log"
    mkdir -p "$found"
    if ! "$build/tests/fuzz/zelmor_fuzz_$target" -max_total_time="$seconds" -timeout=10 \
        -artifact_prefix="$build/" "$found" "tests/fuzz/corpus/$target" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "fuzz target $target failed; the input is in $build/"
        exit 1
    fi
    echo "fuzz target $target: $(grep -E '^Done [0-9]+ runs' "$log")"
done
