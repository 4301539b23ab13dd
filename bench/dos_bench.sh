#!/usr/bin/env bash
# Runs the DOS benchmark: the DOS build, made afresh from this tree, in one DOSBox session against
# its floor FLOOR.EXE, in a scratch folder of the build folder. Where dosbox, clang or ld.lld is
# missing it says so and times nothing, so that `make bench` goes on with the host's benchmark.
# Usage: bash bench/dos_bench.sh [BUILD]   (ROUNDS=n sets the rounds, default 7; SMALL=n the
# areas of the stand-in file for SORT and MOVE, default 1750; CYCLES=... DOSBox's cycles, default
# "fixed 100000", and CYCLES=max the tests' own)
set -euo pipefail
source_folder=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
bench="$build/bench/zelmor_dos_bench"
[ -x "$bench" ] || { echo "dos_bench: $bench is missing; run make bench-dos" >&2; exit 1; }
dosbox=${ZELMOR_DOSBOX:-$(command -v dosbox || true)}
if [ -z "$dosbox" ]; then
    echo "dos_bench: dosbox is not installed, so the DOS build was NOT timed" \
        "(Debian: apt-get install dosbox)"
    exit 0
fi
if ! command -v "${CLANG:-clang}" >/dev/null || ! command -v "${LLD:-ld.lld}" >/dev/null; then
    echo "dos_bench: clang or ld.lld is not installed, so the DOS build was NOT timed"
    exit 0
fi
bash "$source_folder/dos/build.sh" "$build/dos-bench" >/dev/null
place=$(mktemp -d "$build/dos-bench.XXXXXX")
trap 'rm -rf "$place"' EXIT
"$bench" "$dosbox" "$build/dos-bench" "$build/cli/zelmor" "$place" \
    "${ROUNDS:-7}" "${SMALL:-1750}" "${CYCLES:-fixed 100000}"
