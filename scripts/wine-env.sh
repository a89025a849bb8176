# Sourced: the environment every Wine call of ours runs with.
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs: the program needs neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
if command -v wine64 >/dev/null 2>&1; then DJ_WINE=wine64
elif [ -x /usr/lib/wine/wine64 ]; then DJ_WINE=/usr/lib/wine/wine64
else DJ_WINE=wine
fi
export DJ_WINE
