#!/usr/bin/env bash
# Runs the end-to-end tables of the Linux-built test binary against the Windows build under Wine,
# with RA handed over as a Windows path. Wine keeps its prefix in the Windows build folder; its
# first start creates the prefix, which takes a few seconds.
set -euo pipefail
linux_build=${1:-build}
windows_build=${2:-build-windows}

# Debian installs the 64-bit loader outside the PATH.
loader=${WINE:-}
for candidate in /usr/lib/wine/wine64 wine64 wine; do
    [ -n "$loader" ] && break
    loader=$(command -v "$candidate" || true)
done
if [ -z "$loader" ]; then
    echo "Wine not found: install it (Debian: wine64) or name its loader in WINE" >&2
    exit 1
fi

export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINEPREFIX=$(cd "$windows_build" && pwd)/wine-prefix
if [ ! -d "$WINEPREFIX/drive_c" ]; then
    echo "creating the Wine prefix $WINEPREFIX"
    # Its chatter (no 32-bit side, no display) would otherwise show up in the tests' stderr.
    if ! "$loader" wineboot --init >"$windows_build/wineboot.log" 2>&1; then
        cat "$windows_build/wineboot.log" >&2
        exit 1
    fi
fi

# One Windows process kept alive for the whole run: without it the Wine server shuts its
# services down after every run of the tool, and a run starting meanwhile may lose its
# connection to the server. Closing the pipe's writing end lets it finish; one that has not
# finished after five seconds is stopped.
keeper_pipe=$WINEPREFIX/keeper-pipe
rm -f "$keeper_pipe"
mkfifo "$keeper_pipe"
# Opened for reading and writing, the pipe opens at once whatever the reader does.
exec 3<>"$keeper_pipe"
"$loader" cmd.exe <"$keeper_pipe" >/dev/null 2>&1 3>&- &
keeper=$!
stop_keeper() {
    exec 3>&-
    for _ in $(seq 50); do
        kill -0 "$keeper" 2>/dev/null || break
        sleep 0.1
    done
    kill "$keeper" 2>/dev/null || true
    rm -f "$keeper_pipe"
}
trap stop_keeper EXIT

ZELMOR_TEST_TOOL=$(cd "$windows_build/cli" && pwd)/zelmor.exe \
    ZELMOR_TEST_WRAPPER=$loader ZELMOR_TEST_PATH_STYLE=windows \
    "$linux_build/tests/zelmor_tests" --gtest_filter="${ZELMOR_WINDOWS_TESTS:-EndToEnd*}" --gtest_brief=1
