#!/usr/bin/env bash
# Runs the ratio benchmark on the built tool in a scratch folder of the build folder.
# Usage: bash bench/ratio_bench.sh [BUILD]   (ROUNDS=n sets the number of rounds, default 9)
set -euo pipefail
build=${1:-build}
bench="$build/bench/zelmor_ratio_bench"
[ -x "$bench" ] || { echo "ratio_bench: $bench is missing; run make bench" >&2; exit 1; }
# The one-processor row holds the tool to one processor with taskset.
command -v taskset >/dev/null || { echo "ratio_bench: taskset (util-linux) is missing" >&2; exit 1; }
place=$(mktemp -d "$build/ratio-bench.XXXXXX")
trap 'rm -rf "$place"' EXIT
"$bench" "$build/cli/zelmor" "$place" "${ROUNDS:-9}"
