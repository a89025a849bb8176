#!/usr/bin/env bash
# Runs after every browser test of the web view suites: none of their browsers may still be running.
# Each browser process the layer starts carries DESKJOTTER_WEBVIEW_PIPE in its environment; the tests'
# folders are named djwv*. Only this run's count: they carry its Wine prefix too, and another test run on
# the same machine has browsers of its own.
set -uo pipefail
for _ in $(seq 50); do
    left=""
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}; pid=${pid%/environ}
        variables=$(tr '\0' '\n' < "$environ" 2>/dev/null) || continue
        grep -q '^DESKJOTTER_WEBVIEW_PIPE=.*/djwv' <<<"$variables" || continue
        [ -z "${WINEPREFIX:-}" ] || grep -qxF "WINEPREFIX=$WINEPREFIX" <<<"$variables" || continue
        state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)
        [ -n "$state" ] && [ "$state" != Z ] && left="$left $pid"
    done
    [ -z "$left" ] && { echo "no browser of the web view tests is running"; exit 0; }
    sleep 0.2
done
echo "browser processes of the web view tests still running:$left"
ps -o pid,pgid,stat,args -p ${left// /,} 2>/dev/null | cut -c1-200
exit 1
