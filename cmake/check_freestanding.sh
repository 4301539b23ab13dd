#!/usr/bin/env bash
# Compiles every source and header of rules/ as the DOS program is compiled: freestanding, for
# a 386 in 16-bit code, with no C++ library and no C library of the host. A header of the host
# that creeps into the rules outside ZELMOR_HOSTED is not found, and the check fails. So does an
# object that needs what the DOS program will not have: a start-up constructor, or a call
# beyond the rules themselves and the few the compiler makes (memcmp, memset, 64-bit division),
# such as operator new, which a new-expression calls without any header.
# Exits 77 (which ctest counts as skipped) where clang++ is not installed, unless CI=true is
# set, where its absence fails the check.
# Usage: bash cmake/check_freestanding.sh [SOURCE_FOLDER]   (CLANGXX names the compiler)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
compiler=${CLANGXX:-clang++}

if ! command -v "$compiler" >/dev/null 2>&1; then
    echo "check_freestanding: SKIPPED: $compiler is not installed, so nothing checks that the"
    echo "check_freestanding: rules compile for DOS (Debian: apt install clang)"
    [ "${CI:-}" = true ] && { echo "check_freestanding: CI=true, so this fails"; exit 1; }
    exit 77
fi

# The DOS program's flags; -nostdlibinc keeps the host's /usr/include out of reach, so that
# only the compiler's own headers (stddef.h, stdint.h, ...) are found. The warnings are the
# host build's, as errors: a 32-bit size_t must not narrow quietly.
flags=(--target=i386-unknown-none-elf -m16 -march=i386 -Os -std=c++20 -ffreestanding
       -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-pic
       -fno-stack-protector -fno-threadsafe-statics -mno-sse -mno-mmx -mno-80387 -msoft-float
       -nostdlibinc -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
       -Wno-missing-field-initializers -Werror -I.)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
broken=0
checked=0
for source in rules/*.cpp; do
    checked=$((checked + 1))
    "$compiler" "${flags[@]}" -c "$source" -o "$scratch/$(basename "$source" .cpp).o" || {
        echo "check_freestanding: $source does not compile freestanding"
        broken=1
    }
done
# A header alone, so that one a source does not include is checked as well.
for header in rules/*.h; do
    checked=$((checked + 1))
    echo "#include \"$header\"" >"$scratch/header.cpp"
    "$compiler" "${flags[@]}" -fsyntax-only "$scratch/header.cpp" || {
        echo "check_freestanding: $header does not compile freestanding"
        broken=1
    }
done
# What the objects need from outside: each other, and what a compiler calls on its own.
lister=$(command -v llvm-nm || command -v nm || true)
if [ -z "$lister" ]; then
    echo "check_freestanding: no llvm-nm nor nm, so what the objects need is not checked"
elif compgen -G "$scratch/*.o" >/dev/null; then
    "$lister" --defined-only "$scratch"/*.o | awk 'NF == 3 { print $3 }' |
        sort -u >"$scratch/defined"
    printf '%s\n' memcmp memset memcpy memmove __udivdi3 __umoddi3 __divdi3 __moddi3 \
        __muldi3 >>"$scratch/defined"
    for object in "$scratch"/*.o; do
        source="rules/$(basename "$object" .o).cpp"
        while read -r needed; do
            grep -qxF "$needed" "$scratch/defined" && continue
            echo "check_freestanding: $source needs $needed, which is neither in the rules" \
                "nor a call the compiler makes"
            broken=1
        done < <("$lister" --undefined-only "$object" | awk '{ print $NF }')
        if "$lister" "$object" | grep -q '_GLOBAL__sub_I_'; then
            echo "check_freestanding: $source has a start-up constructor; make its data constant"
            broken=1
        fi
    done
fi
if [ "$broken" -ne 0 ]; then
    echo "check_freestanding: the rules do not compile for DOS (see above)"
    exit 1
fi
echo "check_freestanding: all $checked files of rules/ compile freestanding with $compiler"
