#!/usr/bin/env bash
# The manager benchmark (tools/e2e/manager_bench.py): one table of the manager's figures beside their
# yardsticks, under Wine on a display and a prefix of its own. Build first: bash scripts/build.sh win.
#   bash tools/manager-bench.sh [--rounds N]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
exec python3 "$top/tools/e2e/manager_bench.py" "$top/build/win" "$@"
