# Sourced: dj_start_display starts Xvfb on a free display number unless DISPLAY is already set;
# dj_stop_display stops what dj_start_display started. DJ_XVFB_SCREEN gives another screen (1280x1024x24
# unless set).
DJ_XVFB_PID=""

dj_start_display() {
    if [ -n "${DISPLAY:-}" ]; then return 0; fi
    local n=90 attempt
    for attempt in $(seq 20); do
        while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
        Xvfb ":$n" -screen 0 "${DJ_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp >/dev/null 2>&1 &
        DJ_XVFB_PID=$!
        for _ in $(seq 100); do
            # Two scripts starting at once can pick the same number; the server that got it writes its
            # process id into the lock file, and the other one ends. Only our own server counts.
            if [ -e "/tmp/.X11-unix/X$n" ] && [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$DJ_XVFB_PID" ]; then
                export DISPLAY=":$n"
                return 0
            fi
            kill -0 "$DJ_XVFB_PID" 2>/dev/null || break
            sleep 0.1
        done
        kill "$DJ_XVFB_PID" 2>/dev/null || true
        wait "$DJ_XVFB_PID" 2>/dev/null || true
        DJ_XVFB_PID=""
        n=$((n + 1))
    done
    echo "Xvfb did not start (last tried :$n)" >&2
    return 1
}

dj_stop_display() {
    if [ -n "$DJ_XVFB_PID" ]; then
        kill "$DJ_XVFB_PID" 2>/dev/null || true
        wait "$DJ_XVFB_PID" 2>/dev/null || true
        DJ_XVFB_PID=""
    fi
}
