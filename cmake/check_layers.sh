#!/usr/bin/env bash
# Fails when a source file includes a header of a folder that its own folder may not use. The
# folders are layers: platform <- rules <- engine <- replacement <- commands <- cli; the
# benchmark uses none of them, and the tests may use them all.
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
    [bench]=""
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
if [ "$broken" -ne 0 ]; then
    echo "check_layers: includes run against the layers (see above)"
    exit 1
fi
echo "check_layers: every include follows the layers"
