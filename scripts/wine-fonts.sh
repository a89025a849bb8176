#!/usr/bin/env bash
# usage: wine-fonts.sh   (WINEPREFIX booted, DISPLAY set) - backs the prefix's fonts with the system's Noto CJK
# font, so that Chinese is readable in every window of the program. Every script that makes a prefix runs it.
#
# Why these fonts: a fresh Wine prefix names "MS Shell Dlg" in all of its NONCLIENTMETRICS (menus, message
# boxes, the tooltips' status font, captions) and substitutes Tahoma for it; neither Tahoma nor Segoe UI nor
# Microsoft Sans Serif has CJK glyphs here, so Wine draws a box for every Chinese character. A font link
# (SystemLink) keeps each font for Latin text and takes the characters it lacks from Noto Sans CJK. The
# note windows' own font, Microsoft YaHei UI, is replaced outright.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
: "${WINEPREFIX:?a booted prefix}"

cjk_file=NotoSansCJK-Regular.ttc
cjk_face="Noto Sans CJK SC"
linked=("MS Shell Dlg" "MS Shell Dlg 2" "Tahoma" "Segoe UI" "Microsoft Sans Serif")

# A REGEDIT4 file is read as ANSI: hex(7) holds the strings' bytes, each ended by a zero, and one more zero.
multi_sz() { printf '%s\0\0' "$1" | od -An -v -tx1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//; s/ /,/g'; }
settings() {
    printf 'REGEDIT4\r\n\r\n'
    printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink]\r\n'
    local font
    for font in "${linked[@]}"; do printf '"%s"=hex(7):%s\r\n' "$font" "$(multi_sz "$cjk_file,$cjk_face")"; done
    printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
    printf '"Microsoft YaHei UI"="%s"\r\n' "$cjk_face"
}

# Done once per prefix (and again when these settings change): the stamp holds what was imported.
stamp="$WINEPREFIX/.deskjotter-fonts.reg"
wanted=$(settings)
[ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ] && exit 0
printf '%s' "$wanted" >"$stamp.new"
"$DJ_WINE" reg import "$stamp.new" >/dev/null 2>&1
mv "$stamp.new" "$stamp"
# Each process reads the font links when it starts. The prefix's explorer.exe, started by wineboot, draws
# the tray icons' tooltips: the prefix's processes end here, and the next Wine call starts them anew.
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
