#!/usr/bin/env bash
# Builds Deskjotter.exe and starts it under Wine. With a DISPLAY it runs there until it ends; without one it
# runs on a virtual display, and a screenshot of that display is written to a PNG whose path is printed.
# The program lives in .run/ so that its notes survive rebuilds.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
here="$top/scripts"
. "$here/wine-env.sh"
. "$here/display.sh"

"$here/deps.sh"
"$here/build.sh" win

app="$top/.run"
mkdir -p "$app"
cp "$top/build/win/bin/Deskjotter.exe" "$app/Deskjotter.exe"
export WINEPREFIX="$app/wineprefix"

if [ -n "${DISPLAY:-}" ]; then
    [ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1
    exec "$DJ_WINE" "$app/Deskjotter.exe" "$@"
fi

trap 'WINEPREFIX="$WINEPREFIX" wineserver -k >/dev/null 2>&1 || true; dj_stop_display' EXIT
dj_start_display
[ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1
(cd "$app" && "$DJ_WINE" "$app/Deskjotter.exe" "$@") &
sleep "${DJ_RUN_SECONDS:-8}"
shot="$top/build/screenshot.png"
import -display "$DISPLAY" -window root "$shot"
echo "screenshot: $shot"
