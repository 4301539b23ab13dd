#!/usr/bin/env bash
# The MS-DOS build: ZELMOR.EXE and the test launcher LAUNCH.EXE, compiled by clang as 386 code
# for real mode (-m16) and linked by ld.lld into MZ executables whose header dos/program.ld
# writes. Nothing else is needed: no DOS compiler, no library. A script rather than a Makefile,
# so that folders with blanks in their names do no harm.
# Usage: bash dos/build.sh [BUILD_FOLDER]   (default: build-dos in the source tree)
set -euo pipefail
source_folder=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$source_folder/build-dos}
clang=${CLANG:-clang}
lld=${LLD:-ld.lld}
mkdir -p "$build/objects"
build=$(cd "$build" && pwd)

flags=(--target=i386-unknown-none-elf -m16 -march=i386 -Os -std=c++20 -ffreestanding
    -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-pic
    -fno-stack-protector -fno-threadsafe-statics -mno-sse -mno-mmx -mno-80387 -msoft-float
    -ffunction-sections -fdata-sections
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
    -Wno-missing-field-initializers -Werror
    # Only clang's own freestanding headers (stddef.h, stdint.h, ...), never the host's.
    -nostdinc -isystem "$("$clang" -print-resource-dir)/include" -I "$source_folder")

# What every program links: the start-up, the run-time support and the DOS platform layer.
base=(dos/start.cpp dos/runtime.cpp platform/dos/dos_calls.cpp platform/dos/fault_injection.cpp
    platform/dos/dos_execute.cpp platform/dos/far_memory.cpp platform/dos/console.cpp
    platform/dos/dos_report.cpp platform/dos/program_context.cpp platform/dos/xms.cpp
    platform/dos/break_handlers.cpp)
# The rules, the same sources as the host build's.
rules=(rules/area_changes.cpp rules/area_fitness.cpp rules/area_history.cpp rules/area_kinds.cpp
    rules/area_layout.cpp rules/change_texts.cpp rules/check_texts.cpp rules/command_texts.cpp
    rules/command_words.cpp rules/move_mapping.cpp rules/name_order.cpp rules/range_texts.cpp
    rules/report_texts.cpp rules/shown_text.cpp rules/text_writer.cpp)
# What every part of ZELMOR.EXE holds: the running of a command, the commit (every command
# first settles what a stopped one left) and the rules.
front_end=(dos/commands/front_end.cpp dos/commands/handed_command.cpp
    dos/commands/command_parts.cpp dos/engine/area_folder.cpp dos/engine/stopped_commit.cpp
    dos/engine/area_commit.cpp
    platform/dos/dos_folder.cpp platform/dos/program_parts.cpp "${rules[@]}")
# ZELMOR.EXE's parts, each a 64 KiB program of its own (see platform/dos/program_parts.h): the
# first, which DOS enters and which alone reads the words, and the later ones, which it carries
# and hands the parsed command to.
listing_part=(dos/listing_part.cpp dos/commands/first_part_entry.cpp
    dos/commands/command_words.cpp dos/commands/area_listing.cpp)
later_part=(dos/commands/later_part_entry.cpp)
changes_part=(dos/changes_part.cpp dos/commands/area_sorting.cpp dos/engine/area_change.cpp
    dos/engine/change_summary.cpp dos/engine/work_file_name.cpp dos/engine/history_index.cpp
    "${later_part[@]}")
sorting_part=(dos/sorting_part.cpp dos/commands/area_sorting.cpp dos/engine/area_change.cpp
    dos/engine/change_summary.cpp dos/engine/work_file_name.cpp dos/engine/history_index.cpp
    "${later_part[@]}")
history_part=(dos/history_part.cpp dos/commands/area_check.cpp dos/commands/check_repeats.cpp
    dos/engine/work_file_name.cpp "${later_part[@]}")
states_part=(dos/states_part.cpp dos/commands/area_undo.cpp dos/commands/history_listing.cpp
    dos/engine/area_change.cpp dos/engine/history_index.cpp dos/engine/state_files.cpp
    "${later_part[@]}")
launcher=(dos/launcher/launcher.cpp)
# The DOS benchmark's floor: the area file read and copied durably in pieces of 32 KiB.
floor=(dos/bench/floor.cpp)
# The tests' check of the platform layer.
check=(dos/checks/dos_check.cpp)

object_of() {
    local name=${1//\//_}
    echo "$build/objects/${name%.cpp}.o"
}

compile() {
    local extra=()
    # The memory functions must not be recognised in their own loops and made calls of
    # themselves.
    [ "$1" = dos/runtime.cpp ] && extra=(-fno-builtin)
    # What runs once a run, outside the loops over the records, is made as small as it can be,
    # for the parts' 64 KiB; so is the fault injector's count, whose few instructions a DOS call
    # are nothing beside the call's own half millisecond.
    case $1 in
    dos/commands/command_words.cpp | dos/commands/front_end.cpp | dos/engine/area_folder.cpp | \
        dos/commands/first_part_entry.cpp | dos/commands/later_part_entry.cpp | \
        dos/commands/handed_command.cpp | rules/change_texts.cpp | rules/range_texts.cpp | \
        dos/engine/stopped_commit.cpp | dos/engine/change_summary.cpp | \
        dos/engine/history_index.cpp | dos/engine/area_commit.cpp | dos/engine/work_file_name.cpp | \
        platform/dos/program_context.cpp | platform/dos/dos_folder.cpp | \
        platform/dos/dos_report.cpp | platform/dos/program_parts.cpp | rules/command_texts.cpp | \
        platform/dos/break_handlers.cpp | platform/dos/fault_injection.cpp | \
        rules/command_words.cpp | rules/report_texts.cpp | rules/area_fitness.cpp)
        extra=(-Oz)
        ;;
    esac
    "$clang" "${flags[@]}" "${extra[@]}" -c "$source_folder/$1" -o "$(object_of "$1")"
}

pids=()
# A source that two parts link is compiled once.
declare -A compiled=()
for source in "${base[@]}" "${front_end[@]}" "${listing_part[@]}" "${changes_part[@]}" \
    "${history_part[@]}" "${states_part[@]}" "${sorting_part[@]}" "${launcher[@]}" "${floor[@]}" "${check[@]}"; do
    [ -n "${compiled[$source]:-}" ] && continue
    compiled[$source]=1
    compile "$source" &
    pids+=($!)
done
for pid in "${pids[@]}"; do
    wait "$pid"
done

link() {
    local program=$1
    shift
    local objects=()
    for source in "$@"; do
        case $source in
        *.o) objects+=("$source") ;;
        *) objects+=("$(object_of "$source")") ;;
        esac
    done
    "$lld" -m elf_i386 -T "$source_folder/dos/program.ld" --gc-sections --oformat=binary \
        "${objects[@]}" -o "$build/$program.EXE" -Map "$build/$program.MAP"
}

# The later parts, linked as programs of their own, go into the first part's .parts section,
# each at offset 100h of its 64 KiB with its 32-byte header just before, that is at the start of
# a 64 KiB of the file, which DOS does not load: the first part reads a part from there as a
# run needs it, and checks it against the table of the parts' lengths and sums written here.
mkdir -p "$build/parts"
later_parts=(CHANGES HISTORY STATES SORTING)
link parts/CHANGES "${base[@]}" "${front_end[@]}" "${changes_part[@]}"
link parts/HISTORY "${base[@]}" "${front_end[@]}" "${history_part[@]}"
link parts/STATES "${base[@]}" "${front_end[@]}" "${states_part[@]}"
link parts/SORTING "${base[@]}" "${front_end[@]}" "${sorting_part[@]}"
# A part's length and its sum as the first part takes it (platform/dos/program_parts.cpp): the
# file as little-endian 4-byte words, the last filled with zero bytes, each added to the sum so
# far turned left by 5 bits, all kept to 32 bits.
part_record() {
    od -An -v -tu1 "$1" | awk -v length_="$(stat -c %s "$1")" '
        { for (i = 1; i <= NF; ++i) { word += $i * 256 ^ (count % 4); if (++count % 4 == 0) add() } }
        function add() {
            sum = ((sum * 32) % 4294967296 + int(sum / 134217728) + word) % 4294967296
            word = 0
        }
        END { if (count % 4 != 0) add(); printf "    .short %d, 0\n    .long %.0f\n", length_, sum }'
}
{
    echo '    .section .rodata.later_part_records,"a",@progbits'
    echo '    .p2align 2'
    echo '    .globl later_part_records'
    echo 'later_part_records:'
    for part in "${later_parts[@]}"; do
        part_record "$build/parts/$part.EXE"
    done
} >"$build/objects/part_records.s"
"$clang" --target=i386-unknown-none-elf -c "$build/objects/part_records.s" \
    -o "$build/objects/part_records.o"
cat >"$build/objects/parts.s" <<PARTS
    .section .parts,"a",@progbits
    .p2align 16
    .fill 224
    .incbin "$build/parts/CHANGES.EXE"
    .p2align 16
    .fill 224
    .incbin "$build/parts/HISTORY.EXE"
    .p2align 16
    .fill 224
    .incbin "$build/parts/STATES.EXE"
    .p2align 16
    .fill 224
    .incbin "$build/parts/SORTING.EXE"
PARTS
"$clang" --target=i386-unknown-none-elf -c "$build/objects/parts.s" -o "$build/objects/parts.o"
link ZELMOR "${base[@]}" "${front_end[@]}" "${listing_part[@]}" "$build/objects/parts.o" \
    "$build/objects/part_records.o"
link LAUNCH "${base[@]}" "${launcher[@]}"
link FLOOR "${base[@]}" "${floor[@]}"
link DOSCHECK "${base[@]}" "${check[@]}"
echo "dos: built $build/ZELMOR.EXE ($(stat -c %s "$build/ZELMOR.EXE") bytes), LAUNCH.EXE," \
    "FLOOR.EXE and DOSCHECK.EXE"
