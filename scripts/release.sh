#!/usr/bin/env bash
# The download for Windows users: a clean release build of Deskjotter.exe (nothing kept from an earlier
# build), packed by package.py into dist/Deskjotter-<version>-win64.zip with the user guide.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
build="$top/build/release"
rm -rf "$build"
cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target Deskjotter -j "${DJ_JOBS:-$(nproc)}"
zip=$(python3 "$top/scripts/package.py" "$build/bin/Deskjotter.exe" "$top/dist")
echo "$zip"
python3 - "$zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for info in z.infolist():
        print("  %-48s %9d bytes" % (info.filename, info.file_size))
PY
