#!/usr/bin/env bash
# Builds everything and runs every suite: the Windows suites under Wine on a virtual display, the native
# sanitizer and fuzz suites, and the page tests; and checks the format of the sources. Exits non-zero when
# anything fails.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
here="$top/scripts"
. "$here/wine-env.sh"
. "$here/display.sh"
. "$here/desktop-holder.sh"

"$here/deps.sh" || exit 1
"$here/build.sh" win native || { echo "build failed"; exit 1; }

export WINEPREFIX="$top/build/win/wineprefix"
cleanup() {
    dj_stop_desktop_holder
    WINEPREFIX="$WINEPREFIX" wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX="$WINEPREFIX" wineserver -w >/dev/null 2>&1 || true
    dj_stop_display
}
trap cleanup EXIT

dj_start_display || exit 1
# A fresh prefix per run, booted with the display already set: no registry or app-data state leaks in.
rm -rf "$WINEPREFIX"
wineboot -i >/dev/null 2>&1 || { echo "wineboot failed"; exit 1; }
"$here/wine-fonts.sh" || { echo "the prefix's CJK fonts were not set up"; exit 1; }
# One process holds the desktop and a tray icon for the whole run (see desktop-holder.sh).
dj_start_desktop_holder "$top/build/win" || exit 1

jobs=${DJ_JOBS:-$(nproc)}
logs="$top/build/test-logs"
mkdir -p "$logs"
# Every second start of a Wine test program that died before its first line (wine-test-emulator.sh).
export DJ_TEST_RETRY_LOG="$logs/retries.log"
: >"$DJ_TEST_RETRY_LOG"
status=0
run_ctest() {  # name, build dir, extra ctest arguments
    echo "== $1 =="
    ctest --test-dir "$2" -j "$jobs" --output-on-failure --timeout 900 "${@:3}" 2>&1 | tee "$logs/$1.log"
    [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
}
# No test is tried twice here: the one retry is the emulator's, for a Wine process that died while starting.
run_ctest windows "$top/build/win"
dj_stop_desktop_holder
run_ctest native "$top/build/native"

if [ -f "$top/package.json" ] && ls "$top"/tests/web/*.test.mjs >/dev/null 2>&1; then
    echo "== page =="
    (cd "$top" && node --test tests/web/) 2>&1 | tee "$logs/page.log"
    [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
fi

echo "== format =="
"$here/format-check.sh" 2>&1 | tee "$logs/format.log"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1

# One closing line over every suite.
passed=0; failed=0
for log in "$logs"/windows.log "$logs"/native.log; do
    line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
    [ -n "$line" ] || continue
    total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
    bad=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
    passed=$((passed + total - bad)); failed=$((failed + bad))
done
if [ -f "$logs/page.log" ]; then
    p=$(grep -E '^# pass [0-9]+' "$logs/page.log" | tail -1 | awk '{print $3}')
    f=$(grep -E '^# fail [0-9]+' "$logs/page.log" | tail -1 | awk '{print $3}')
    passed=$((passed + ${p:-0})); failed=$((failed + ${f:-0}))
fi
retries=$(wc -l <"$DJ_TEST_RETRY_LOG")
echo
[ "$retries" -eq 0 ] || sed 's/^/retried: /' "$DJ_TEST_RETRY_LOG"
echo "retries: $retries (Wine programs that died before their first line, or prefixes that did not boot, started again)"
echo "all suites: $passed passed, $failed failed"
exit $status
