# Sourced: dj_start_desktop_holder BUILD_DIR starts test-desktop-holder.exe in $WINEPREFIX (display and
# prefix ready), which opens Wine's desktop and holds one tray icon until dj_stop_desktop_holder. With that
# icon in place, removing an engine's icon at the end of a test costs milliseconds instead of the 2 s that
# Wine spends on the last icon of a prefix.
DJ_HOLDER_PID=""
DJ_HOLDER_RUN=""

dj_start_desktop_holder() {
    local exe="$1/bin/test-desktop-holder.exe"
    [ -x "$exe" ] || { echo "no $exe" >&2; return 1; }
    DJ_HOLDER_RUN=$(mktemp "${TMPDIR:-/tmp}/dj-holder.XXXXXX")
    local log="$DJ_HOLDER_RUN.log"
    "$DJ_WINE" "$exe" "Z:$DJ_HOLDER_RUN" >"$log" 2>&1 &
    DJ_HOLDER_PID=$!
    for _ in $(seq 300); do
        grep -q '^ready' "$log" 2>/dev/null && return 0
        kill -0 "$DJ_HOLDER_PID" 2>/dev/null || break
        sleep 0.1
    done
    echo "the desktop holder did not start: $(cat "$log" 2>/dev/null)" >&2
    dj_stop_desktop_holder
    return 1
}

dj_stop_desktop_holder() {
    [ -n "$DJ_HOLDER_RUN" ] && rm -f "$DJ_HOLDER_RUN"
    if [ -n "$DJ_HOLDER_PID" ]; then
        # It notices within 0.2 s; removing the last icon then takes Wine about 2 s.
        for _ in $(seq 100); do
            kill -0 "$DJ_HOLDER_PID" 2>/dev/null || break
            sleep 0.1
        done
        kill "$DJ_HOLDER_PID" 2>/dev/null || true
        wait "$DJ_HOLDER_PID" 2>/dev/null || true
    fi
    [ -n "$DJ_HOLDER_RUN" ] && rm -f "$DJ_HOLDER_RUN.log"
    DJ_HOLDER_PID=""
    DJ_HOLDER_RUN=""
}
