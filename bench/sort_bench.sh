#!/usr/bin/env bash
# SORT ALL on message area files of unique names, measured side by side with the floor of the
# same job: copying the file and flushing the copy to disk. Both run in the same rounds, one
# after the other, at 65,534 and at 8,192 areas; the medians of the rounds are compared.
# Usage: bash bench/sort_bench.sh [BUILD] (ROUNDS=n sets the number of rounds, default 7).
set -euo pipefail
build=${1:-build}
rounds=${ROUNDS:-7}
tool="$build/cli/zelmor"
make_areas="$build/bench/zelmor_bench_areas"
for program in "$tool" "$make_areas"; do
    [ -x "$program" ] || { echo "sort_bench: $program is missing; run make bench" >&2; exit 1; }
done
sizes=(65534 8192)
place=$(mktemp -d "$build/sort-bench.XXXXXX")
trap 'rm -rf "$place"' EXIT

for size in "${sizes[@]}"; do
    mkdir -p "$place/$size/host"
    "$make_areas" "$place/$size/MESSAGES.RA" "$size"
done

nanoseconds() { date +%s%N; }

# Runs the command and prints its wall time in nanoseconds. Whatever earlier steps left unwritten
# is flushed first, so that neither side pays for the other's writes.
timed() {
    local start end
    sync
    start=$(nanoseconds)
    "$@" >/dev/null
    end=$(nanoseconds)
    echo $((end - start))
}

sort_all() { RA="$1" "$tool" MESSAGES SORT ALL; }
floor_copy() { cp "$1" "$2" && sync "$2"; }

declare -A sort_times floor_times
for round in $(seq "$rounds"); do
    for size in "${sizes[@]}"; do
        original="$place/$size/MESSAGES.RA"
        host="$place/$size/host"
        cp "$original" "$host/MESSAGES.RA"
        sort_times[$size]+="$(timed sort_all "$host") "
        cmp -s "$original" "$host/MESSAGES.RA" && { echo "sort_bench: nothing was sorted" >&2; exit 1; }
        floor_times[$size]+="$(timed floor_copy "$original" "$host/COPY.RA") "
        rm -f "$host/COPY.RA"
    done
done

median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

peak_kib=unknown
if [ -x /usr/bin/time ]; then
    cp "$place/65534/MESSAGES.RA" "$place/65534/host/MESSAGES.RA"
    RA="$place/65534/host" /usr/bin/time -o "$place/peak" -f %M "$tool" MESSAGES SORT ALL >/dev/null
    peak_kib=$(cat "$place/peak")
fi
file_bytes=$(stat -c %s "$place/65534/MESSAGES.RA")

sort_full=$(echo "${sort_times[65534]}" | median)
floor_full=$(echo "${floor_times[65534]}" | median)
sort_small=$(echo "${sort_times[8192]}" | median)
floor_small=$(echo "${floor_times[8192]}" | median)

awk -v sf="$sort_full" -v ff="$floor_full" -v ss="$sort_small" -v fs="$floor_small" \
    -v peak="$peak_kib" -v bytes="$file_bytes" -v rounds="$rounds" 'BEGIN {
    printf "SORT ALL, median of %d rounds (milliseconds)\n", rounds
    printf "  %-8s %10s %10s %8s\n", "areas", "sort", "floor", "ratio"
    printf "  %-8s %10.2f %10.2f %8.2f   target <= 3\n", 65534, sf / 1e6, ff / 1e6, sf / ff
    printf "  %-8s %10.2f %10.2f %8.2f\n", 8192, ss / 1e6, fs / 1e6, ss / fs
    printf "scaling: time(65534) / time(8192) = %.2f   target <= 10\n", sf / ss
    limit = 4 * bytes / 1024 + 8192
    if (peak == "unknown")
        printf "peak memory: not measured (/usr/bin/time is missing)\n"
    else
        printf "peak memory: %d KiB for a %d KiB file; limit %d KiB (4 x file + 8 MiB): %s\n",
               peak, bytes / 1024, limit, peak < limit ? "within" : "OVER"
}'
