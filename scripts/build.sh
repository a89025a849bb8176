#!/usr/bin/env bash
# Configures and builds: "win" (Deskjotter.exe and the Wine test suites) and/or "native" (sanitizers, fuzzing).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${DJ_JOBS:-$(nproc)}
for kind in "$@"; do
    case "$kind" in
    win|native)
        # The two builds are the presets of CMakePresets.json.
        (cd "$top" && cmake --preset "$kind" >/dev/null)
        cmake --build "$top/build/$kind" -j "$jobs" ;;
    *) echo "build.sh: unknown build '$kind'" >&2; exit 2 ;;
    esac
done
