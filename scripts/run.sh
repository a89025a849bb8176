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

# Chinese in the note windows, menus, boxes and tooltips needs the prefix's fonts backed by a CJK font.
prepare_prefix() {
    [ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1
    "$here/wine-fonts.sh" || echo "run: the prefix's CJK fonts were not set up" >&2
}

if [ -n "${DISPLAY:-}" ]; then
    prepare_prefix
    exec "$DJ_WINE" "$app/Deskjotter.exe" "$@"
fi

trap 'WINEPREFIX="$WINEPREFIX" wineserver -k >/dev/null 2>&1 || true; dj_stop_display' EXIT
dj_start_display
prepare_prefix
(cd "$app" && "$DJ_WINE" "$app/Deskjotter.exe" "$@") &
# The picture is taken once the program answers on its API (the manager page has started the engine) and
# the page had a moment to paint, or after DJ_RUN_SECONDS (default 30) at the latest.
limit=$((SECONDS + ${DJ_RUN_SECONDS:-30}))
while [ $SECONDS -lt $limit ]; do
    if (cd "$app" && "$DJ_WINE" "$app/Deskjotter.exe" --api status --no-launch --timeout 1000 >/dev/null 2>&1); then
        sleep 3
        break
    fi
    sleep 1
done
shot="$top/build/screenshot.png"
import -display "$DISPLAY" -window root "$shot"
echo "screenshot: $shot"
