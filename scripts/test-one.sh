#!/usr/bin/env bash
# Runs some of the Windows tests of build/win under Wine, as the test command does but on a virtual display
# and in a freshly booted Wine prefix of their own, so that it can run beside another test command:
#   scripts/test-one.sh -R '<ctest regex>' [ctest options]   the CTest cases whose names match
#   scripts/test-one.sh <test program> [--gtest_filter=...]  one test program with its own arguments
# Build first (scripts/build.sh win); the native tests need none of this (ctest --test-dir build/native).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
here="$top/scripts"
. "$here/wine-env.sh"
. "$here/display.sh"
. "$here/desktop-holder.sh"
[ $# -gt 0 ] || { sed -n '2,6s/^# \{0,1\}//p' "$0"; exit 2; }

unset DISPLAY
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/dj-test-one.XXXXXX")
export WINEPREFIX
cleanup() {
    dj_stop_desktop_holder
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    dj_stop_display
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

dj_start_display || exit 1
wineboot -i >/dev/null 2>&1 || { echo "wineboot failed"; exit 1; }
"$here/wine-fonts.sh" || exit 1
dj_start_desktop_holder "$top/build/win" || exit 1

if [ "${1#-}" != "$1" ]; then
    ctest --test-dir "$top/build/win" --output-on-failure --timeout 900 "$@"
else
    "$here/wine-test-emulator.sh" "$@"
fi
