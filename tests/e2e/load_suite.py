#!/usr/bin/env python3
"""Load suite: 8 API clients at once for a while, and a reader listing every note as often as it can (as the
manager page refreshes on every change): every request answered, the notes on disk exactly as the clients
left them, every listing complete, and the last full listing equal to the disk.

The clients stop at a budget of notes as well as at the time: a fast machine makes more notes in the same
seconds, and a listing holds at most 2,000. So whatever the machine's speed, every listing can hold them all.

    load_suite.py <bin folder>
    DJ_E2E_LOAD_SECONDS (default 20; 60 for the full minute); DJ_E2E_LOAD_NOTES (default 1500, at most 1990);
    DJ_E2E_TARGET: engine-host or program.
"""
import json
import os
import re
import threading
import time

from harness import check, log, note_retry, run_suite, target_from_environment, wait_for

SECONDS = float(os.environ.get("DJ_E2E_LOAD_SECONDS", "20"))
CLIENTS = 8
REQUESTS_PER_RUN = 30
NOTES_PER_RUN = (REQUESTS_PER_RUN + 2) // 3  # api-load-client creates on every third request
LISTING_LIMIT = 2000
NOTE_BUDGET = min(int(os.environ.get("DJ_E2E_LOAD_NOTES", "1500")), LISTING_LIMIT - 10)
TARGET = target_from_environment()


def listing(machine):
    """Every active note as the API lists it: id -> body."""
    code, out, err = machine.api("list", "--limit", str(LISTING_LIMIT), timeout=120)
    check(code == 0, "list failed: %d %r %r" % (code, out, err))
    answer = json.loads(out)
    check(answer["data"]["count"] < LISTING_LIMIT, "more notes than one listing shows: the budget failed")
    return {note["id"]: note["body"] for note in answer["data"]["notes"]}


def eight_clients_and_a_reader(machine):
    handle = TARGET.start(machine)
    before = {i: body.decode() for i, (header, body) in machine.read_notes().items()}
    check(len(before) + CLIENTS * NOTES_PER_RUN <= NOTE_BUDGET, "the budget leaves no room for one round")
    deadline = time.monotonic() + SECONDS
    expected = {}
    # Notes whose client run has ended: nothing changes them any more, so a listing asked for afterwards
    # must show each of them with exactly this text.
    settled = {}
    totals = {"rounds": 0, "answered": 0, "ok": 0, "lost": 0}
    lock = threading.Lock()
    failures = []
    room = {"notes": len(before)}  # the notes made and promised so far, never above the budget

    def take_room():
        with lock:
            if room["notes"] + NOTES_PER_RUN > NOTE_BUDGET:
                return False
            room["notes"] += NOTES_PER_RUN
            return True

    def client(number):
        while time.monotonic() < deadline and take_room():
            proc = machine.start("api-load-client.exe", str(number), str(REQUESTS_PER_RUN), stdin=False)
            try:
                proc.popen.wait(timeout=300)
            except Exception:
                failures.append("client %d did not end" % number)
                return
            # The process has ended, but the reader thread may not have taken its last lines from the pipe
            # yet (seen on a busy two-core machine): the summary line is the client's last.
            wait_for(lambda: proc.wait_line("done ", 0) or not proc.reading(), 60)
            lines = proc.output()
            if not lines and proc.popen.returncode != 0:
                # It died while starting, before its first request (the client says "start" first), as a Wine
                # process now and then does under heavy load: the one retry the test command allows, logged.
                note_retry("api-load-client.exe %d ended with %r before its first line"
                           % (number, proc.popen.returncode))
                continue
            done = [l for l in lines if l.startswith("done ")]
            if not done:
                failures.append("client %d ended with %r without its summary: %r"
                                % (number, proc.popen.returncode, lines[-3:]))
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
                        settled[note_id] = body

    reads = {"count": 0, "incomplete": []}

    def reader():
        while time.monotonic() < deadline:
            with lock:
                must_show = dict(before)
                must_show.update(settled)
            shown = listing(machine)
            missing = [i for i in must_show if i not in shown]
            wrong = [i for i in must_show if i in shown and shown[i] != must_show[i]]
            if missing or wrong:
                reads["incomplete"].append("listing %d: %d settled notes missing (e.g. %s), %d with another "
                                           "text (e.g. %s)" % (reads["count"] + 1, len(missing), missing[:1],
                                                                len(wrong), wrong[:1]))
            reads["count"] += 1

    threads = [threading.Thread(target=client, args=(n,)) for n in range(1, CLIENTS + 1)]
    threads.append(threading.Thread(target=reader))
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=SECONDS + 600)
        check(not t.is_alive(), "a load thread did not end")
    check(not failures, "; ".join(failures))
    log("load: %d client runs, %d requests answered (%d ok), %d lost; %d notes made; %d full listings"
        % (totals["rounds"], totals["answered"], totals["ok"], totals["lost"], len(expected), reads["count"]))
    check(not reads["incomplete"], "; ".join(reads["incomplete"][:3]))
    check(reads["count"] >= 1, "the reader got no listing")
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
    # The exit saves the ~1,500 notes and leaves their windows to the process end: about 2 s here, logged.
    TARGET.stop(machine, handle)
    after = {i: body.decode() for i, (header, body) in machine.read_notes().items()}
    check(after == want, "the stop changed the notes on disk")
    check(not machine.stray_files(), "files left: %r" % machine.stray_files())


if __name__ == "__main__":
    run_suite([eight_clients_and_a_reader], "load")
