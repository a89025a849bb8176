#!/usr/bin/env bash
# CTest's emulator for Windows test programs: runs them under Wine in the harness's prefix.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
if [ -z "${WINEPREFIX:-}" ] || [ -z "${DISPLAY:-}" ]; then
    echo "Run the Windows tests through scripts/test.sh (it provides the display and the Wine prefix)." >&2
    exit 1
fi
exec "$DJ_WINE" "$@"
