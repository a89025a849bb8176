#!/usr/bin/env python3
"""The exit benchmark: the tray's exit with 1,000 open notes, from the click on its item to the end of the
process, against the same exit with no note at all (Wine's own floor: the prefix's last tray icon takes about
2 s to go), in alternation, on a display and in a Wine prefix of its own. Exits with notes come once every
window is open, or 3 s after the start while most windows are still to open; each must leave every note file
whole. Prints a table; never run by the test command.

    python3 tools/e2e/exit_bench.py build/win/bin [--runs N] [--notes N]
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
from harness import Machine, check, wait_for  # noqa: E402

NOTE = ("DESKJOTTER/1\r\nid=%s\r\nfolder=\r\ncolor=FFF2A8\r\nrect=%d,%d,200,120\r\nalpha=235\r\ntop=1\r\n"
        "rollup=0\r\nfont=Microsoft YaHei UI|12|0\r\nalarm=\r\ncreated=2024-01-05T09:30:11\r\n"
        "modified=2024-01-05T09:30:11\r\n---\r\nexit bench note %d")


REVEAL_SECONDS = 3


def put_notes(machine, count):
    os.makedirs(os.path.join(machine.notes, "trash"), exist_ok=True)
    for name in os.listdir(machine.notes):
        if name.endswith(".note"):
            os.remove(os.path.join(machine.notes, name))
    for n in range(count):
        note_id = "20240105093011-%04d" % n
        with open(machine.note_path(note_id), "w", newline="") as f:
            f.write(NOTE % (note_id, 20 + (n % 40) * 20, 20 + (n % 30) * 15, n))


def one_exit(machine, count, wait_windows):
    """Starts the program (a cold --api status), optionally waits for every note window, then times the
    tray's exit. Seconds from the click on the item to the end of the process."""
    code, out, err = machine.api("status", timeout=180)
    check(code == 0, "cold status failed: %d %r %r" % (code, out, err))
    if wait_windows:
        wait_for(lambda: len(machine.windows("^exit bench note", only_visible=False)) >= count, 300)
    else:
        # Past the first second, while the manager's page comes up: a tray menu opened then closed with
        # nothing chosen in 1 of 4 tries. 1,000 windows take some 20 s to open, so most are still to come.
        time.sleep(REVEAL_SECONDS)
    took = machine.exit_program(timeout=120)
    if count:
        files = machine.read_notes()
        check(len(files) == count, "%d note files after the exit, not %d" % (len(files), count))
        check(not machine.stray_files(), "stray files after the exit: %r" % machine.stray_files())
    return took


def main():
    bin_dir = sys.argv[1]
    runs = int(sys.argv[sys.argv.index("--runs") + 1]) if "--runs" in sys.argv else 10
    count = int(sys.argv[sys.argv.index("--notes") + 1]) if "--notes" in sys.argv else 1000
    with Machine(bin_dir, "exitbench") as machine:
        with_notes, opening, empty = [], [], []
        for _ in range(runs):
            put_notes(machine, count)
            with_notes.append(one_exit(machine, count, True))
            put_notes(machine, count)
            opening.append(one_exit(machine, count, False))
            put_notes(machine, 0)
            empty.append(one_exit(machine, 0, False))
    print("tray exit to process end, %d exits each, in alternation (s): median / slowest" % runs)
    for label, values in (("%d notes, every window open" % count, with_notes),
                          ("%d notes, right after the start" % count, opening),
                          ("no note (Wine's floor)", empty)):
        print("  %-34s %6.2f  %6.2f" % (label, statistics.median(values), max(values)))


if __name__ == "__main__":
    main()
