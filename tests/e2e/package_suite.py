#!/usr/bin/env python3
"""Package suite: the download a Windows user gets. scripts/package.py packs the built Deskjotter.exe; the zip
holds one folder with the stripped exe and the user guide; the exe carries the VERSION file's version in its
version resource, its manifest and `--api status`, and its icon and manifest; unpacked into a folder whose
path has a blank and Chinese, it runs from there and keeps its notes in that folder.

    package_suite.py <bin folder>
"""
import json
import os
import re
import subprocess
import sys
import zipfile

from harness import ProgramTarget, check, log, run_suite, wait_for

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
SIZE_BUDGET = 1500000  # bytes of the stripped exe: a download of one small file, no runtime beside it


def version():
    with open(os.path.join(TOP, "VERSION"), encoding="ascii") as f:
        return f.readline().strip()


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def resources_of(machine, exe):
    """What Windows reads from the program: {"fixed": ..., "FileVersion": ..., ..., "manifest": text}."""
    tool = os.path.join(machine.bin_dir, "exe-resources.exe")
    proc = subprocess.run([machine.wine, tool, windows_path(exe)], env=machine.env, capture_output=True,
                          timeout=120)
    check(proc.returncode == 0, "exe-resources ended with %d: %r" % (proc.returncode, proc.stderr[-300:]))
    text = proc.stdout.decode("utf-8", "replace").replace("\r\n", "\n")  # a console in text mode
    head, _, manifest = text.partition("manifest:\n")
    found = dict(line.split(": ", 1) for line in head.splitlines() if ": " in line)
    found["manifest"] = manifest
    return found


def package_runs_from_a_folder_with_a_blank_and_chinese(machine):
    wanted = version()
    built = os.path.join(machine.bin_dir, "Deskjotter.exe")
    out = subprocess.run([sys.executable, os.path.join(TOP, "scripts", "package.py"), built,
                          os.path.join(machine.root, "dist")], capture_output=True, text=True, timeout=300)
    check(out.returncode == 0, "package.py ended with %d: %s" % (out.returncode, out.stderr[-500:]))
    archive = out.stdout.strip()
    name = "Deskjotter-%s-win64" % wanted
    check(os.path.basename(archive) == name + ".zip", "the package is named %r" % os.path.basename(archive))

    folder = os.path.join(machine.root, "我的 便笺")
    with zipfile.ZipFile(archive) as z:
        entries = sorted(z.namelist())
        check(entries == [name + "/Deskjotter.exe", name + "/User guide.txt"], "the package holds %r" % entries)
        guide = z.read(name + "/User guide.txt").decode("utf-8-sig")
        z.extractall(folder)
    for topic in ("Deskjotter.exe", "notes", "Ctrl+Alt+N", "Ctrl+Alt+M", "Ctrl+Alt+V", "--api", "another PC"):
        check(topic in guide, "the user guide does not mention %r" % topic)
    check("\r\n" in guide and "\n" not in guide.replace("\r\n", ""), "the user guide's lines do not end in CRLF")
    machine.app = os.path.join(folder, name)
    exe = machine.exe
    size = os.path.getsize(exe)
    log("packaged Deskjotter.exe: %d bytes (%.2f MiB); built, with symbols: %d bytes; zip: %d bytes"
        % (size, size / 1048576, os.path.getsize(built), os.path.getsize(archive)))
    check(size <= SIZE_BUDGET, "the packaged exe has %d bytes, over %d" % (size, SIZE_BUDGET))
    sections = subprocess.run(["x86_64-w64-mingw32-objdump", "-h", exe], capture_output=True, text=True).stdout
    check(".debug_" not in sections and "symtab" not in sections, "the packaged exe is not stripped")

    found = resources_of(machine, exe)
    check(found.get("fixed") == wanted + ".0", "fixed file version %r" % found.get("fixed"))
    for key in ("FileVersion", "ProductVersion"):
        check(found.get(key) == wanted, "%s %r" % (key, found.get(key)))
    check(found.get("OriginalFilename") == "Deskjotter.exe", "original file name %r" % found.get("OriginalFilename"))
    check(int(found.get("icon groups", "0")) >= 1, "no icon")
    manifest = found["manifest"]
    for pattern, what in (
            (r'<assemblyIdentity[^>]*version="%s\.0"' % re.escape(wanted), "the version"),
            (r'<requestedExecutionLevel level="asInvoker"', "invoker privileges"),
            (r"<longPathAware[^>]*>true</longPathAware>", "long-path awareness"),
            (r"<dpiAwareness[^>]*>PerMonitorV2", "per-monitor DPI awareness (v2)"),
            (r'<supportedOS Id="%s"/>' % re.escape(WINDOWS_10_AND_11), "Windows 10 and 11")):
        check(re.search(pattern, manifest), "the manifest lacks %s" % what)

    target = ProgramTarget()
    handle = target.start(machine)
    status = json.loads(machine.api_ok("status"))
    said = status.get("data", status).get("version")
    check(said == wanted, "--api status says version %r: %r" % (said, status))
    out = machine.api_ok("create", "--body", "写在 带空格的文件夹里")
    note_id = re.search(r'"id":"([^"]+)"', out).group(1)
    check(wait_for(lambda: os.path.exists(machine.note_path(note_id)), 15),
          "the note is not in the program's own folder %r" % machine.notes)
    log("notes in %s: %d" % (machine.notes, len(machine.note_files())))
    target.stop(machine, handle)


if __name__ == "__main__":
    run_suite([package_runs_from_a_folder_with_a_blank_and_chinese], "package")
