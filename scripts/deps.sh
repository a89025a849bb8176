#!/usr/bin/env bash
# Installs whatever the build and the tests need and this machine lacks (Debian packages, npm packages).
set -euo pipefail

packages=(
    cmake make python3 clang clang-format libclang-rt-14-dev
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine wine64 xvfb xauth x11-utils xdotool imagemagick
    chromium fonts-noto-cjk fonts-noto-color-emoji syncthing
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "deps: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt_prefix=()
    [ "$(id -u)" = 0 ] || apt_prefix=(sudo)
    "${apt_prefix[@]}" apt-get update -qq
    "${apt_prefix[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Page tests drive the browser with playwright-core from the project's own node_modules.
top=$(cd "$(dirname "$0")/.." && pwd)
# npm writes node_modules/.package-lock.json on every install: a lock file newer than it names packages that
# are not there yet.
if [ -f "$top/package.json" ] && { [ ! -f "$top/node_modules/.package-lock.json" ] ||
    [ "$top/package-lock.json" -nt "$top/node_modules/.package-lock.json" ]; }; then
    (cd "$top" && npm ci --no-audit --no-fund --loglevel=error)
fi
