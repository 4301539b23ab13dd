#!/usr/bin/env bash
# Runs the tool on a sample host directory under the build folder and shows what it wrote.
set -euo pipefail
build=${1:-build}
host="$build/demo/host"
work="$build/demo/work"
rm -rf "$build/demo"
mkdir -p "$host" "$work"

# An area file from a record size and names, an area a name ("" for an empty area): each record
# holds the name's length in its fifth byte and the name after it, zeros elsewhere.
write_area_file() {
    local file=$1 record_size=$2
    shift 2
    : >"$file"
    for name in "$@"; do
        {
            printf '\0\0\0\0'
            printf "\\$(printf '%03o' "${#name}")"
            printf '%s' "$name"
            head -c $((record_size - 5 - ${#name})) /dev/zero
        } >>"$file"
    done
}

write_area_file "$host/MESSAGES.RA" 224 \
    "General" "Sysop Only" "" "local sales" "Zeta Net" "announcements" "C Programming" \
    "Pascal" "" "Hardware" "Modems" "BBS Ads" "" "games" "Chess" "Music" "Movies" "Politics" \
    "science" "" "Ham Radio" "Amiga" "Atari ST" "Mac" "OS/2" "Windows" "unix" "Humor" "" \
    "Jobs" "For Sale" "Wanted"
write_area_file "$host/FILES.RA" 168 \
    "Uploads" "New Files" "" "utilities" "Games" "Text Files" "" "Archivers" "Comms" \
    "graphics" "Sound" "Pictures" "Door Games" "" "Sysop Tools" "Source Code" "pascal" \
    "C Sources" "Fonts" "Drivers" "Virus Scan" "" "Nodelists" "Editors" "Business" \
    "Education" "Ham Radio" "Misc"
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
