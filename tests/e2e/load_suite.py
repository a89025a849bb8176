#!/usr/bin/env python3
"""Load suite: 8 API clients at once for a while, and a reader listing every note as often as it can (as the
manager page refreshes on every change): every request answered, the notes on disk exactly as the clients
left them, and the last full listing equal to the disk.

    load_suite.py <bin folder>
    DJ_E2E_LOAD_SECONDS (default 20; 60 for the full minute); DJ_E2E_TARGET: engine-host or program.
"""
import json
import os
import re
import threading
import time

from harness import check, log, run_suite, target_from_environment

SECONDS = float(os.environ.get("DJ_E2E_LOAD_SECONDS", "20"))
CLIENTS = 8
TARGET = target_from_environment()


def listing(machine):
    """Every active note as the API lists it: id -> body."""
    code, out, err = machine.api("list", "--limit", "2000", timeout=120)
    check(code == 0, "list failed: %d %r %r" % (code, out, err))
    answer = json.loads(out)
    check(answer["data"]["count"] < 2000, "more notes than one listing shows")
    return {note["id"]: note["body"] for note in answer["data"]["notes"]}


def eight_clients_and_a_reader(machine):
    handle = TARGET.start(machine)
    before = {i: body.decode() for i, (header, body) in machine.read_notes().items()}
    deadline = time.monotonic() + SECONDS
    expected = {}
    totals = {"rounds": 0, "answered": 0, "ok": 0, "lost": 0}
    lock = threading.Lock()
    failures = []

    def client(number):
        while time.monotonic() < deadline:
            proc = machine.start("api-load-client.exe", str(number), "30", stdin=False)
            try:
                proc.popen.wait(timeout=300)
            except Exception:
                failures.append("client %d did not end" % number)
                return
            lines = proc.output()
            done = [l for l in lines if l.startswith("done ")]
            if not done:
                failures.append("client %d ended without its summary: %r" % (number, lines[-3:]))
                return
            answered, ok, lost = (int(v) for v in done[0].split()[1:4])
            with lock:
                totals["rounds"] += 1
                totals["answered"] += answered
                totals["ok"] += ok
                totals["lost"] += lost
                for line in lines:
                    if line.startswith("created "):
                        _, note_id, body = line.split(" ", 2)
                        expected[note_id] = body

    reads = {"count": 0}

    def reader():
        while time.monotonic() < deadline:
            listing(machine)
            reads["count"] += 1

    threads = [threading.Thread(target=client, args=(n,)) for n in range(1, CLIENTS + 1)]
    threads.append(threading.Thread(target=reader))
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=SECONDS + 600)
        check(not t.is_alive(), "a load thread did not end")
    check(not failures, "; ".join(failures))
    log("load: %d client runs, %d requests answered (%d ok), %d lost; %d full listings"
        % (totals["rounds"], totals["answered"], totals["ok"], totals["lost"], reads["count"]))
    check(totals["lost"] == 0, "%d requests were not answered" % totals["lost"])
    check(totals["answered"] == totals["ok"], "%d requests were refused" % (totals["answered"] - totals["ok"]))
    check(totals["rounds"] >= CLIENTS, "fewer client runs than clients")

    want = dict(before)
    want.update(expected)
    disk = {i: body.decode() for i, (header, body) in machine.read_notes().items()}
    check(set(disk) == set(want), "notes on disk differ: %d missing, %d extra"
          % (len(set(want) - set(disk)), len(set(disk) - set(want))))
    wrong = [i for i in want if disk[i] != want[i]]
    check(not wrong, "%d notes differ from what their client left, e.g. %s: %r != %r"
          % (len(wrong), wrong[:1], disk[wrong[0]] if wrong else "", want[wrong[0]] if wrong else ""))
    last = listing(machine)
    check(last == disk, "the last listing differs from the disk")
    TARGET.stop(machine, handle)
    after = {i: body.decode() for i, (header, body) in machine.read_notes().items()}
    check(after == want, "the stop changed the notes on disk")
    check(not machine.stray_files(), "files left: %r" % machine.stray_files())


if __name__ == "__main__":
    run_suite([eight_clients_and_a_reader], "load")
