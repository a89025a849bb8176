#!/usr/bin/env bash
# Checks that every C++ source of the project is formatted as .clang-format says; lists those that are not.
# Fix them with: git ls-files '*.cpp' '*.h' '*.cc' | xargs clang-format -i
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top" || exit 1
command -v clang-format >/dev/null || { echo "format: clang-format is missing (scripts/deps.sh installs it)"; exit 1; }
bad=0
while IFS= read -r file; do
    if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
        echo "format: $file differs from .clang-format"
        bad=$((bad + 1))
    fi
done < <(git ls-files '*.cpp' '*.h' '*.cc')
[ "$bad" -eq 0 ] && echo "format: every source as .clang-format says" || echo "format: $bad files differ"
[ "$bad" -eq 0 ]
