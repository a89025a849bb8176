#!/usr/bin/env bash
# Checks that every C++ source of the project is formatted as .clang-format says; lists those that are not.
# Also checks the host's include rules (scripts/host-include-check.sh) and lints the page code with ESLint, its
# format rules included, and scripts/page-format-check.mjs.
# Fix the format with: git ls-files '*.cpp' '*.h' '*.cc' | xargs clang-format -i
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

# The host's parts meet only through their public headers; the check proves itself on planted breaks.
"$top/scripts/host-include-check.sh" || bad=$((bad + 1))
"$top/scripts/host-include-check.sh" --self-test >/dev/null || {
    echo "format: the host include check's self-test failed (run scripts/host-include-check.sh --self-test)"
    bad=$((bad + 1))
}

# The page code (the kit, the manager page's inline script, the page tests): ESLint from the project's own
# node_modules (scripts/deps.sh installs it), with eslint.config.mjs: its format rules state the code's style.
lint=0
if [ ! -x "$top/node_modules/.bin/eslint" ]; then
    echo "lint: eslint is missing (scripts/deps.sh installs it)"
    lint=1
elif "$top/node_modules/.bin/eslint" --max-warnings 0 src/web tests/web; then
    echo "lint: the page code passes eslint"
else
    echo "lint: the page code has eslint findings (above)"
    lint=1
fi
# What ESLint does not see of the page code: the page's byte order mark, the style sheet, the HTML around the
# inline script, the last newline of every file. Its self-test plants faults of each kind, ESLint's included.
if ! node "$top/scripts/page-format-check.mjs"; then
    lint=1
fi
if [ -x "$top/node_modules/.bin/eslint" ] && ! node "$top/scripts/page-format-check.mjs" --self-test >/dev/null; then
    echo "lint: the page format check's self-test failed (run node scripts/page-format-check.mjs --self-test)"
    lint=1
fi
[ "$bad" -eq 0 ] && [ "$lint" -eq 0 ]
