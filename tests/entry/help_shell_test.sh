#!/usr/bin/env bash
# The manual as a shell user sees it: `wine Deskjotter.exe SWITCH > file` and through a pipe.
set -u
exe=$1 manual=$2
. "$(dirname "$0")/../../scripts/wine-env.sh"
expected=$(mktemp); got=$(mktemp)
trap 'rm -f "$expected" "$got"' EXIT
sed 's/$/\r/' "$manual" > "$expected"
fail=0
for s in '/?' '-?' '-h' '/H' '--help' '/help' '---HELP' '-/h'; do
    "$DJ_WINE" "$exe" "$s" > "$got" 2>/dev/null; rc=$?
    cmp -s "$expected" "$got" && [ $rc -eq 0 ] || { echo "FAIL file: $s (exit $rc)"; fail=1; }
    "$DJ_WINE" "$exe" "$s" 2>/dev/null | cat > "$got"; rc=${PIPESTATUS[0]}
    cmp -s "$expected" "$got" && [ $rc -eq 0 ] || { echo "FAIL pipe: $s (exit $rc)"; fail=1; }
done
"$DJ_WINE" "$exe" --api list --help > "$got" 2>/dev/null; rc=$?
cmp -s "$expected" "$got" && [ $rc -eq 0 ] || { echo "FAIL: --api list --help (exit $rc)"; fail=1; }
[ $fail -eq 0 ] && echo "manual printed exactly for every switch"
exit $fail
