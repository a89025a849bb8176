#!/usr/bin/env bash
# CTest's emulator for Windows test programs: runs them under Wine in the harness's prefix.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
if [ -z "${WINEPREFIX:-}" ] || [ -z "${DISPLAY:-}" ]; then
    echo "Run the Windows tests through scripts/test.sh (it provides the display and the Wine prefix)." >&2
    exit 1
fi
# Every process a test program starts, and every Wine helper started on its behalf, inherits the program's
# Unix standard output. CTest reads that pipe to its end, so one such process outliving the test would hold
# a passed test until its time-out. The program writes to a file instead, streamed to CTest while it runs;
# the stream ends with the program itself.
out=$(mktemp "${TMPDIR:-/tmp}/dj-test-out.XXXXXX")
trap 'rm -f "$out"' EXIT
run_once() {
    : >"$out"
    "$DJ_WINE" "$@" >"$out" 2>&1 </dev/null &
    local program=$!
    tail -s 0.1 -n +1 -f --pid="$program" "$out" &
    local stream=$!
    status=0
    wait "$program" || status=$?
    wait "$stream" || true
}
run_once "$@"
# Under heavy parallel load a Wine process now and then dies while starting, before the test program has
# written its first line. That one case is tried once more, and said in the run's retry log; a test that
# failed after its first line fails as it is.
if [ "$status" -ne 0 ] && [ ! -s "$out" ]; then
    echo "dj-test-emulator: the program ended with $status before its first line; starting it once more" >&2
    if [ -n "${DJ_TEST_RETRY_LOG:-}" ]; then
        echo "$(date +%H:%M:%S) status $status: $*" >>"$DJ_TEST_RETRY_LOG"
    fi
    run_once "$@"
fi
exit "$status"
