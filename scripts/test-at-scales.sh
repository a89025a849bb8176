#!/usr/bin/env bash
# usage: test-at-scales.sh TEST_EXE DPI...  - runs a Windows test program once at each display scale, in a
# Wine prefix and on a virtual display of its own. Wine has one scale for all monitors and reads it when a
# process starts (LogPixels, HKCU\Control Panel\Desktop, before the machine-wide value), so the setting is
# changed between the runs; the shared prefix of the other tests keeps 96 dpi all along. Each run is told the
# scale it was given (DJ_EXPECT_DPI) and checks that it got it.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
. "$here/display.sh"
exe=$1
shift
unset DISPLAY
# A screen that a window of 720 x 520 units still fits at 200%, as the screens of such laptops are.
export DJ_XVFB_SCREEN=2560x1600x24
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/dj-scales.XXXXXX")
export WINEPREFIX
out="$WINEPREFIX.out"
cleanup() {
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    dj_stop_display
    rm -rf "$WINEPREFIX" "$out"
}
trap cleanup EXIT
dj_start_display || exit 1
wineboot -i >/dev/null 2>&1 || { echo "wineboot failed" >&2; exit 1; }
"$here/wine-fonts.sh" || exit 1
status=0
for dpi in "$@"; do
    echo "=== at $dpi dpi"
    "$DJ_WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 ||
        { echo "could not set LogPixels" >&2; exit 1; }
    # As the test emulator does: the program's output goes to a file, so that a Wine helper that outlives it
    # cannot hold this script's standard output open.
    DJ_EXPECT_DPI=$dpi "$DJ_WINE" "$exe" >"$out" 2>&1 </dev/null
    rc=$?
    cat "$out"
    [ "$rc" -eq 0 ] || { echo "=== failed at $dpi dpi (exit $rc)"; status=1; }
done
exit "$status"
