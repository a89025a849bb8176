#!/usr/bin/env python3
"""The cold start benchmark: `--api status` with nothing running, within the command's default wait, with
10,000 notes (every one active, so each gets a window) against the same command with no note, in
alternation, on a display and in a Wine prefix of its own. Each run ends with the program killed (a tray exit
with thousands of windows still to open is another benchmark's); prints the exit codes and the seconds of
each start. Never run by the test command.

    python3 tools/e2e/cold_start_bench.py build/win/bin [--runs N] [--notes N]
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
from harness import Machine, wait_for  # noqa: E402
from exit_bench import put_notes  # noqa: E402


def cold_status(machine):
    """Seconds of a cold `--api status` with its default wait, and its exit code."""
    started = time.monotonic()
    code, _, _ = machine.api("status", timeout=180)
    took = time.monotonic() - started
    # Whatever the answer, the program was started: it goes before the next run, with its browser.
    wait_for(lambda: machine.pids_of("Deskjotter.exe"), 60)
    machine.kill_hard("Deskjotter.exe")
    machine.kill_browsers()
    machine.wait_wine_idle()
    return took, code


def main():
    bin_dir = sys.argv[1]
    runs = int(sys.argv[sys.argv.index("--runs") + 1]) if "--runs" in sys.argv else 3
    count = int(sys.argv[sys.argv.index("--notes") + 1]) if "--notes" in sys.argv else 10000
    with Machine(bin_dir, "coldbench") as machine:
        # The first start of a prefix sets Wine up; it is not one of the runs.
        put_notes(machine, 0)
        cold_status(machine)
        results = {"notes": [], "none": []}
        for _ in range(runs):
            put_notes(machine, count)
            results["notes"].append(cold_status(machine))
            put_notes(machine, 0)
            results["none"].append(cold_status(machine))
    print("cold --api status (default wait), %d runs each, in alternation: seconds (exit code)" % runs)
    for label, key in (("%d active notes" % count, "notes"), ("no note", "none")):
        values = results[key]
        print("  %-20s median %6.2f s   %s" % (label, statistics.median(v[0] for v in values),
                                               "  ".join("%.2f (%d)" % v for v in values)))


if __name__ == "__main__":
    main()
