#!/usr/bin/env bash
# The web tool host's parts (src/host/<part>/, their tests in tests/host/<part>/) meet only through their
# public headers: a file outside a part includes "host/<part>/<part>.h" and nothing else of it. Only
# native_hook reaches the engine and the commands: no other file of src/host includes anything under
# engine/ or commands/. Every part has its public header.
#
#   host-include-check.sh [tree]    checks the tracked sources (or every source under tree); lists each
#                                   include that breaks a rule and fails when there is one
#   host-include-check.sh --self-test
#                                   plants a break of each rule in a copy of the sources and fails unless
#                                   the check passes on the copy as it is and fails on every planted break
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

# Prints one line for each break in the sources listed on stdin (paths relative to the current folder).
breaks() {
    awk '
        FNR == 1 {
            own = ""
            if (match(FILENAME, /^(src|tests)\/host\/[a-z_]+\//)) {
                own = substr(FILENAME, RSTART, RLENGTH)
                sub(/^(src|tests)\/host\//, "", own)
                sub(/\/$/, "", own)
            }
            inHost = FILENAME ~ /^src\/host\//
        }
        /^[ \t]*#[ \t]*include[ \t]*"/ {
            path = $0
            sub(/^[^"]*"/, "", path)
            sub(/".*$/, "", path)
            if (path ~ /^host\/[a-z_]+\/[^\/]+$/) {
                n = split(path, piece, "/")
                part = piece[2]
                header = piece[3]
                if (part != own && header != part ".h") {
                    printf "%s:%d: includes %s; outside the %s part only host/%s/%s.h\n", FILENAME, FNR, path, part, part, part
                }
            }
            if (inHost && own != "native_hook" && path ~ /^(engine|commands)\//) {
                printf "%s:%d: includes %s; of the host only native_hook reaches engine/ and commands/\n", FILENAME, FNR, path
            }
        }
    ' $(cat)
    for folder in src/host/*/; do
        part=$(basename "$folder")
        [ -f "$folder$part.h" ] || echo "${folder}: the $part part has no public header $part.h"
    done
}

sources() {
    if git -C . rev-parse --is-inside-work-tree >/dev/null 2>&1 && [ "$(git rev-parse --show-toplevel)" = "$PWD" ]; then
        git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' 'tools/*.h'
    else
        find src tests tools -name '*.cpp' -o -name '*.h' 2>/dev/null | sort
    fi
}

check() {
    (cd "$1" && sources | breaks)
}

if [ "${1:-}" = "--self-test" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    (cd "$top" && git ls-files -z src tests tools | xargs -0 cp --parents -t "$work")
    failed=0
    found=$(check "$work")
    if [ -n "$found" ]; then
        echo "host includes self-test: the sources as they are should pass, but:"
        echo "$found"
        failed=1
    fi
    # One break planted: what was done, the text the report must hold. The copy is put back afterwards.
    expect_reported() {
        local done="$1" expected="$2"
        found=$(check "$work")
        if [[ "$found" == *"$expected"* ]]; then
            echo "host includes self-test: $done, reported: ${found%%$'\n'*}"
        else
            echo "host includes self-test: $done went unreported"
            failed=1
        fi
    }
    # Each plant: a file and the line added to it; the report must name the file.
    plants=(
        'src/host/page/page_recovery.cpp|#include "host/window/tool_host_state.h"'
        'tests/host/bridge/bridge_host_test.cpp|#include "host/runner/runner_task.h"'
        'src/entry/window_mode.cpp|#include "host/page/page_text.h"'
        'src/host/bridge/bridge_host.cpp|#include "engine/engine_task.h"'
        'src/host/window/host_close.cpp|#include "commands/ui_router.h"'
    )
    for plant in "${plants[@]}"; do
        IFS='|' read -r file line <<<"$plant"
        cp "$work/$file" "$work/$file.kept"
        echo "$line" >>"$work/$file"
        expect_reported "planted '$line' in $file" "$file:"
        mv "$work/$file.kept" "$work/$file"
    done
    mv "$work/src/host/splash/splash.h" "$work/src/host/splash/splash.h.kept"
    expect_reported "took away splash.h" "the splash part has no public header"
    mv "$work/src/host/splash/splash.h.kept" "$work/src/host/splash/splash.h"
    [ "$failed" -eq 0 ] && echo "host includes self-test: every planted break was found"
    exit "$failed"
fi

found=$(check "${1:-$top}")
if [ -n "$found" ]; then
    echo "$found"
    echo "host includes: $(echo "$found" | wc -l) includes break the parts' rules"
    exit 1
fi
echo "host includes: every part is reached through its public header; only native_hook reaches the engine"
