#!/usr/bin/env bash
# Fails when a source file includes a header of a folder that its own folder may not use. The
# folders are layers: platform <- rules <- engine <- replacement <- commands <- cli; the
# benchmark uses none of them, only the tests' support (it starts DOSBox as they do), and the
# tests may use them all. The DOS build's own programs and
# start-up (dos/) stand on platform/dos, which is compiled freestanding: it may include only
# itself and the exit statuses, and no host folder may include it.
# Usage: bash cmake/check_layers.sh [SOURCE_FOLDER]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

declare -A allowed=(
    [platform]="platform"
    [rules]="rules platform"
    [engine]="engine rules platform"
    [replacement]="replacement engine rules platform"
    [commands]="commands replacement engine rules platform"
    [cli]="cli commands replacement engine rules platform"
    [bench]="tests"
    [dos]="dos rules platform"
)

broken=0
for folder in "${!allowed[@]}"; do
    while IFS=: read -r file line text; do
        used=$(sed -E 's/^#include "([^/"]+)\/.*/\1/' <<<"$text")
        if [[ " ${allowed[$folder]} " != *" $used "* ]]; then
            echo "$file:$line: $folder may not include $used: $text"
            broken=1
        fi
    done < <(grep -rn --include='*.cpp' --include='*.h' -E '^#include "[^/"]+/' "$folder" || true)
done
while IFS=: read -r file line text; do
    if [[ "$text" != *'"platform/dos/'* && "$text" != *'"platform/exit_status.h"'* ]]; then
        echo "$file:$line: platform/dos may include only platform/dos and the exit statuses: $text"
        broken=1
    fi
done < <(grep -rn --include='*.cpp' --include='*.h' -E '^#include "' platform/dos || true)
while IFS=: read -r file line text; do
    echo "$file:$line: only dos and platform/dos may include platform/dos: $text"
    broken=1
done < <(grep -rn --include='*.cpp' --include='*.h' -E '^#include "platform/dos/' \
    platform/*.cpp platform/*.h rules engine replacement commands cli bench || true)
if [ "$broken" -ne 0 ]; then
    echo "check_layers: includes run against the layers (see above)"
    exit 1
fi
echo "check_layers: every include follows the layers"
