#!/usr/bin/env bash
# Runs the tool on a sample host directory under the build folder and shows what it wrote.
set -euo pipefail
build=${1:-build}
host="$build/demo/host"
work="$build/demo/work"
rm -rf "$build/demo"
mkdir -p "$host" "$work"
"$build/tests/zelmor_sample_host" "$host"
tool=$(cd "$build/cli" && pwd)/zelmor
export RA
RA=$(cd "$host" && pwd)

run() {
    echo "\$ RA=$RA zelmor $*"
    (cd "$work" && "$tool" "$@") || echo "(exit status $?)"
}

show() {
    echo "--- $1 ---"
    tr -d '\r' < "$work/$1"
    echo
}

run
run MESSAGES AREAS
show MAREAS.RA
run FILES AREAS
show FAREAS.RA
run MESSAGES SORT ALL
run MESSAGES AREAS
show MAREAS.RA
run FILES SORT 4 13
run FILES AREAS
show FAREAS.RA

# MOVE: a block towards the start, one towards the end, and one past the end of the file. The
# listing is written again after each move to show the new numbers.
run MESSAGES MOVE 14 16 3
run MESSAGES AREAS
show MAREAS.RA
run MESSAGES MOVE 1 2 20
run MESSAGES AREAS
show MAREAS.RA
run FILES MOVE 1 2 31
run FILES AREAS
show FAREAS.RA
echo "--- files left in RA ---"
ls "$RA"
