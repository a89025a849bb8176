#!/usr/bin/env python3
"""Packs a built Deskjotter.exe for Windows users: dist/Deskjotter-<version>-win64.zip holding one folder
with the stripped exe and the user guide (CRLF line ends, so Notepad of any Windows shows it right).
Usage: package.py <Deskjotter.exe> <output folder>; prints the zip's path."""
import os
import subprocess
import sys
import tempfile
import zipfile

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STRIP = "x86_64-w64-mingw32-strip"


def version():
    with open(os.path.join(TOP, "VERSION"), encoding="ascii") as f:
        return f.readline().strip()


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    exe, out_dir = sys.argv[1], sys.argv[2]
    name = "Deskjotter-%s-win64" % version()
    os.makedirs(out_dir, exist_ok=True)
    target = os.path.join(out_dir, name + ".zip")
    with tempfile.TemporaryDirectory() as work:
        stripped = os.path.join(work, "Deskjotter.exe")
        subprocess.run([STRIP, "--strip-all", "-o", stripped, exe], check=True)
        with open(os.path.join(TOP, "docs", "user-guide.txt"), encoding="utf-8") as f:
            guide = f.read().replace("\r\n", "\n").replace("\n", "\r\n")
        partial = target + ".part"
        with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
            z.write(stripped, name + "/Deskjotter.exe")
            # The BOM lets Notepad read the Chinese menu names as UTF-8 whatever the PC's code page.
            z.writestr(name + "/User guide.txt", "\ufeff" + guide)
        os.replace(partial, target)
    print(target)
    return 0


if __name__ == "__main__":
    sys.exit(main())
