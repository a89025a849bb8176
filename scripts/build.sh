#!/usr/bin/env bash
# Configures and builds: "win" (Deskjotter.exe and the Wine test suites) and/or "native" (sanitizers, fuzzing).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${DJ_JOBS:-$(nproc)}
for kind in "$@"; do
    case "$kind" in
    win)
        cmake -S "$top" -B "$top/build/win" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" >/dev/null
        cmake --build "$top/build/win" -j "$jobs" ;;
    native)
        CC=clang CXX=clang++ cmake -S "$top" -B "$top/build/native" -DCMAKE_BUILD_TYPE=Debug >/dev/null
        cmake --build "$top/build/native" -j "$jobs" ;;
    *) echo "build.sh: unknown build '$kind'" >&2; exit 2 ;;
    esac
done
