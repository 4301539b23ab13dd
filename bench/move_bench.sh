#!/usr/bin/env bash
# Times MOVE 1 30000 30001 on a file of 65,534 message areas against the floor of one durable
# copy of the same file (cp, then sync of the copy), in interleaved repetitions, and prints the
# medians and their ratio. The move writes two files, but only the new area file must reach the
# disk before the rename, so the target is a ratio of at most 3.
#
#   bash bench/move_bench.sh [BUILD]      # REPETITIONS=9 by default; `make bench` runs it
#
# The files are written under the build folder, so that they lie on the disk the worktree is on
# (a tmpfs would make every sync free).
set -euo pipefail
build=${1:-build}
repetitions=${REPETITIONS:-9}
tool="$PWD/$build/cli/zelmor"
make_areas="$build/bench/zelmor_bench_areas"
for program in "$tool" "$make_areas"; do
    [ -x "$program" ] || { echo "move_bench: $program is missing; run make bench" >&2; exit 1; }
done
host="$PWD/$build/move-bench"
rm -rf "$host"
mkdir -p "$host"
trap 'rm -rf "$host"' EXIT
"$make_areas" "$host/pristine" 65534
export RA="$host"

nanoseconds() { date +%s%N; }

time_move() {
    cp "$host/pristine" "$host/MESSAGES.RA"
    rm -f "$host/MESSAGES.TMP" "$host/MESSAGES.NEW"
    sync
    local start
    start=$(nanoseconds)
    "$tool" MESSAGES MOVE 1 30000 30001 >/dev/null
    echo $(($(nanoseconds) - start))
}

time_copy() {
    rm -f "$host/copy"
    sync
    local start
    start=$(nanoseconds)
    cp "$host/pristine" "$host/copy"
    sync "$host/copy"
    echo $(($(nanoseconds) - start))
}

median() { sort -n | awk '{ value[NR] = $1 } END { print value[int((NR + 1) / 2)] }'; }

moves=()
copies=()
for ((repetition = 0; repetition < repetitions; ++repetition)); do
    # Alternate which runs first, so that neither always meets the other's writes.
    if ((repetition % 2 == 0)); then
        moves+=("$(time_move)")
        copies+=("$(time_copy)")
    else
        copies+=("$(time_copy)")
        moves+=("$(time_move)")
    fi
done

move_median=$(printf '%s\n' "${moves[@]}" | median)
copy_median=$(printf '%s\n' "${copies[@]}" | median)
awk -v move="$move_median" -v copy="$copy_median" -v runs="$repetitions" 'BEGIN {
    printf "MOVE 1 30000 30001 on 65534 message areas: %.1f ms (median of %d)\n", move / 1e6, runs
    printf "cp + sync of the same file:               %.1f ms (median of %d)\n", copy / 1e6, runs
    printf "ratio: %.2f (target at most 3)\n", move / copy
}'
