#!/usr/bin/env python3
"""The manager benchmark: one table of the manager's figures, each beside its yardstick, the rounds of the two
sides alternated. Never run by the test command.

    python3 tools/e2e/manager_bench.py build/win [--rounds N]      (or: bash tools/manager-bench.sh)

Rows:
  1  a typed character in the search box, a click on 刷新 and an engine event to the painted change, at 1,000
     and 10,000 notes (200-character bodies): the page with a host that answers at once, in a bare Chromium
     (tools/page-bench); the program's side where it is measured (see "program" in the table)
  2  the engine event to the painted change at 10,000 notes against the same at 100 notes (ratio): the page in
     a bare Chromium, and the program on the screen
  3  process start to the first painted manager frame (tools/host_bench) against a bare Chromium with the web
     view layer's switches, driven over the DevTools pipe, showing the same page file
  4  the web view layer's page change to its painted frame (tools/webview_bench) against the arrival of the
     screencast frame of the same change in a bare Chromium over the pipe (tools/e2e/bare_chromium.py)
  5  resident memory of the program's own process with the manager shown against a bare Wine process with one
     window of the manager's size (bench-helper.exe window)
"""
import datetime
import json
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(TOP, "tests", "e2e"))
from harness import MANAGER_TITLE, Failure, Machine, ProgramTarget, manager, wait_for  # noqa: E402

BARE = os.path.join(HERE, "bare_chromium.py")
PAGE_BENCH = os.path.join(TOP, "tools", "page-bench", "page_bench.mjs")


def median(values):
    values = [v for v in values if v is not None and v >= 0]
    return statistics.median(values) if values else None


def figure(value, digits=1):
    return "—" if value is None else "%.*f" % (digits, value)


def ratio(left, right):
    return "—" if left is None or not right else "%.2f" % (left / right)


def page_side(notes, rounds):
    """The page in a bare Chromium with an instant host: {typedMs, refreshMs, eventMs, firstFrameMs}."""
    done = subprocess.run(["node", PAGE_BENCH, str(notes), str(rounds), "--json"], cwd=TOP, capture_output=True,
                          timeout=1800)
    try:
        return json.loads(done.stdout.decode().strip().splitlines()[-1])
    except (ValueError, IndexError):
        sys.stderr.write(done.stderr.decode("utf-8", "replace"))
        return {}


def write_notes(machine, count):
    """count active notes as files, rolled up, not on top and away from the manager; their ids in order."""
    os.makedirs(machine.notes, exist_ok=True)
    for name in os.listdir(machine.notes):
        if name.endswith(".note"):
            os.remove(os.path.join(machine.notes, name))
    base = datetime.datetime(2024, 1, 1, 9, 0, 0)
    ids = []
    for i in range(count):
        stamp = base + datetime.timedelta(minutes=i)
        note_id = stamp.strftime("%Y%m%d%H%M%S") + "-%03d" % (i % 1000)
        body = ("第 %d 条便笺 " % i + "line two of note %d with some words to wrap in the card, " % i * 5)[:200]
        text = ("DESKJOTTER/1\r\nid=%s\r\nfolder=%s\r\ncolor=FFF2A8\r\nrect=1100,940,160,60\r\nalpha=235\r\n"
                "top=0\r\nrollup=1\r\nfont=Microsoft YaHei UI|11|0\r\nalarm=\r\ncreated=%s\r\nmodified=%s\r\n"
                "---\r\n%s" % (note_id, ["", "工作", "Home", "读书"][i % 4], stamp.isoformat(), stamp.isoformat(), body))
        with open(os.path.join(machine.notes, note_id + ".note"), "wb") as f:
            f.write(text.encode("utf-8"))
        ids.append(note_id)
    return ids


def act(machine, *args):
    """One bench-helper action on the manager: (last, first) change of the watched box in ms, or None."""
    try:
        code, out, _ = machine.run("bench-helper.exe", "act", *[str(a) for a in args], timeout=120)
    except Failure as error:
        sys.stderr.write("bench-helper act: %s\n" % error)
        return None
    values = out.split()
    if code != 0 or len(values) < 2 or float(values[0]) < 0:
        sys.stderr.write("bench-helper act %s: exit %d, %r\n" % (" ".join(str(a) for a in args), code, out))
        return None
    return float(values[0])


def program_side(machine, count, rounds):
    """The program with count notes and its manager shown: typed character and engine event to the painted
    change of the manager's grid on the screen, each program round followed by a round of the bare page."""
    ids = write_notes(machine, count)
    target = ProgramTarget()
    handle = target.start(machine, timeout=600)
    typed, events, bare_typed, bare_events = [], [], [], []
    try:
        machine.key("ctrl+alt+m")
        manager(machine, 300)
        code, out, _ = machine.run("bench-helper.exe", "act", "rect")
        if code != 0:
            return {}
        x, y, width, height = (int(v) for v in out.split())
        done = subprocess.run(["node", PAGE_BENCH, "--layout", str(width), str(height)], cwd=TOP,
                              capture_output=True, timeout=120)
        boxes = json.loads(done.stdout.decode().strip().splitlines()[-1])
        gx, gy, gw, _ = boxes["grid"]
        grid = (gx, gy, gw, max(1, height - gy))
        sx, sy, sw, sh = boxes["search"]
        # Every card counted and shown: the first update, of a note at the top of the store's order (the
        # grid's own), is the warm-up.
        # A large store's start may hide the manager again after the hotkey showed it (it hides the manager
        # once its note windows are open): shown again until it stays.
        def warm_up():
            if not machine.windows(MANAGER_TITLE):
                machine.key("ctrl+alt+m")
                manager(machine, 60)
            return act(machine, "update", ids[1], "warm-up", 0, *grid) is not None

        wait_for(warm_up, 900, step=1)
        # The events come first: with the search box focused, this build's page painted no engine event;
        # nor a second update of the first card: each round updates a note of its own near the top.
        time.sleep(2)
        for r in range(rounds):
            events.append(act(machine, "update", ids[2 + r], "round %d of the benchmark" % r, 0, *grid))
            bare_events.extend(page_side(count, 1).get("samples", {}).get("events", []))
        machine.click(x + sx + sw // 2, y + sy + sh // 2)
        time.sleep(0.5)
        for r in range(rounds):
            typed.append(act(machine, "key", 0x37, 0, *grid))
            typed.append(act(machine, "key", 0x08, 0, *grid))
            bare_typed.extend(page_side(count, 1).get("samples", {}).get("typed", []))
    finally:
        target.stop(machine, handle, timeout=600)
    return {"typedMs": median(typed), "eventMs": median(events), "bareTypedMs": median(bare_typed),
            "bareEventMs": median(bare_events)}


def rss_mib(pids):
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/status" % pid) as f:
                total += next(int(l.split()[1]) for l in f if l.startswith("VmRSS:"))
        except (OSError, StopIteration):
            pass
    return total / 1024.0


def host_bench(machine, build, rounds):
    """(program, bare) warm medians of process start to the first painted frame."""
    exe = os.path.join(build, "tools", "host_bench", "host_bench.exe")
    done = subprocess.run([machine.wine, exe, str(rounds), BARE], env=machine.env, capture_output=True,
                          timeout=1800)
    text = done.stdout.decode("utf-8", "replace")
    found = {}
    for line in text.splitlines():
        if "median" in line:
            found[line.split(":")[0].strip()] = float(line.split("median")[1].split()[0])
    if "Deskjotter" not in found:
        sys.stderr.write(text)
    return found.get("Deskjotter"), found.get("bare Chromium over the DevTools pipe")


def webview_rounds(machine, build, rounds):
    """(layer, bare) medians of a page change to its frame, whole runs of each side in alternation."""
    exe = os.path.join(build, "tools", "webview_bench", "webview_bench.exe")
    layer, bare = [], []
    for _ in range(rounds):
        done = subprocess.run([machine.wine, exe], env=machine.env, capture_output=True, timeout=600)
        for line in done.stdout.decode("utf-8", "replace").splitlines():
            if "zoom 1:" in line and "median" in line:
                layer.append(float(line.split("median")[1].split()[0]))
        # The web view benchmark's window is 880 x 660 at zoom 1: the bare screencast is of that size.
        done = subprocess.run([sys.executable, BARE, "change", "41", "880", "660"], capture_output=True,
                              timeout=600)
        try:
            bare.append(statistics.median(json.loads(done.stdout.decode())["changeMs"]))
        except (ValueError, KeyError):
            sys.stderr.write(done.stderr.decode("utf-8", "replace"))
    return median(layer), median(bare)


def memory_rows(machine, rounds):
    """(program, bare) resident MiB: the program's own process with the manager shown on a first run, and a
    bare Wine process with one window of the manager's outer size."""
    target = ProgramTarget()
    program, bare = [], []
    for _ in range(rounds):
        handle = target.start(machine)
        _, geometry = manager(machine, 90)
        time.sleep(3)  # the first frames and the engine's start settle
        program.append(rss_mib(machine.pids_of("Deskjotter.exe")))
        target.stop(machine, handle)
        for name in os.listdir(machine.notes) if os.path.isdir(machine.notes) else []:
            if name.endswith(".note"):
                os.remove(os.path.join(machine.notes, name))  # the next start a first run again
        plain = machine.start("bench-helper.exe", "window", str(geometry["WIDTH"]), str(geometry["HEIGHT"]),
                              stdin=False)
        wait_for(lambda: machine.windows("bench plain window"), 30)
        time.sleep(3)
        bare.append(rss_mib(machine.pids_of("bench-helper.exe")))
        plain.popen.kill()
        plain.popen.wait()
    return median(program), median(bare), geometry


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(TOP, "build", "win"))
    rounds = int(sys.argv[sys.argv.index("--rounds") + 1]) if "--rounds" in sys.argv else 5
    rows = []

    # 1 and 2: the page's side in a bare Chromium.
    pages = {n: page_side(n, max(2, rounds // 2)) for n in (100, 1000, 10000)}
    for n in (1000, 10000):
        for key, what in (("typedMs", "typed character"), ("refreshMs", "click on 刷新"),
                          ("eventMs", "engine event")):
            rows.append(("1 %s -> painted change, %d notes (ms)" % (what, n), None, pages[n].get(key),
                         "bare Chromium, instant host"))
    slow, fast = pages[10000].get("eventMs"), pages[100].get("eventMs")
    rows.append(("2 engine event -> painted change, 10,000 notes / 100 notes (ms), bare page", slow, fast,
                 "the same at 100 notes"))

    with Machine(os.path.join(build, "bin"), "manager-bench") as machine:
        program = {}
        for n in (100, 1000, 10000):
            try:
                program[n] = program_side(machine, n, rounds)
            except Failure as error:  # a start that never showed the manager: the row says so
                sys.stderr.write("program with %d notes: %s\n" % (n, error))
                program[n] = {}
        for n in (1000, 10000):
            for key, what in (("typedMs", "typed character"), ("eventMs", "engine event")):
                rows.append(("1 %s -> painted change, %d notes, screen (ms)" % (what, n), program[n].get(key),
                             program[n].get("bare" + key[0].upper() + key[1:]), "bare Chromium, instant host"))
        rows.append(("2 engine event -> painted change, 10,000 notes / 100 notes, screen (ms)",
                     program[10000].get("eventMs"), program[100].get("eventMs"), "the program at 100 notes"))
        write_notes(machine, 0)
        program, bare = host_bench(machine, build, rounds)
        rows.append(("3 process start -> first painted manager frame (ms, warm median)", program, bare,
                     "bare Chromium over the DevTools pipe"))
        layer, arrival = webview_rounds(machine, build, max(3, rounds // 2))
        rows.append(("4 web view layer: page change -> painted frame (ms)", layer, arrival,
                     "bare screencast frame arrival"))
        resident, plain, geometry = memory_rows(machine, max(2, rounds // 2))
        rows.append(("5 manager process resident memory (MiB)", resident, plain,
                     "bare Wine process, one %d x %d window" % (geometry["WIDTH"], geometry["HEIGHT"])))

    width = max(len(r[0]) for r in rows)
    print("%s  %9s  %9s  %6s  %s" % ("measure".ljust(width), "program", "yardstick", "ratio", "yardstick is"))
    for label, left, right, what in rows:
        print("%s  %9s  %9s  %6s  %s" % (label.ljust(width), figure(left), figure(right), ratio(left, right), what))


if __name__ == "__main__":
    main()
