#!/usr/bin/env python3
"""Fault suite: the program killed hard at random moments while notes are being changed, many times over;
a notes folder that cannot be written; in window mode, the manager's browser killed alone and its page's
renderer killed alone.

    fault_suite.py <bin folder>
    DJ_E2E_FAULT_ROUNDS (default 6): kill rounds; DJ_E2E_SEED repeats a run; DJ_E2E_TARGET: engine-host or
    program.
"""
import re
import time

from harness import (Failure, check, colours_in, log, manager, region_signature, run_suite, seeded_random,
                     target_from_environment, wait_for)
import os

ROUNDS = int(os.environ.get("DJ_E2E_FAULT_ROUNDS", "6"))
TARGET = target_from_environment()
GEN = re.compile(rb"^(r\d+) gen (\d+);([a-z]*)$")


def acked_gens(stream):
    return [int(line.split()[1]) for line in stream.output() if line.startswith("acked ")]


def check_body(body, tag, acked, previous, padding):
    """The body after a kill: the last acknowledged update of this round, or the one in flight, whole."""
    match = GEN.match(body)
    if match is None:
        check(body == previous and not acked, "body %r is no whole generation (previous %r)" % (body[:80], previous[:80]))
        return body
    gen = int(match.group(2))
    letters = match.group(3)
    if match.group(1).decode() != tag:
        # Not one of this round's updates, so not of this round's padding either (its own round checked it):
        # only possible when this round had none acknowledged.
        check(not acked and body == previous, "body of another round %r although %d were acknowledged"
              % (body[:40], len(acked)))
        return body
    check(letters == bytes([ord("a") + gen % 26]) * padding, "generation %d of %s carries damaged padding" % (gen, tag))
    last = acked[-1] if acked else 0
    check(gen in (last, last + 1), "round %s: body is generation %d, last acknowledged %d" % (tag, gen, last))
    return body


def hard_kills_during_update_streams(machine):
    """Two notes updated as fast as the API answers; the program killed at a random moment; restarted."""
    rnd = seeded_random()
    handle = TARGET.start(machine)
    ids = []
    for n in range(2):
        out = machine.api_ok("create", "--body", "start %d" % n)
        ids.append(re.search(r'"id":"([^"]+)"', out).group(1))
    previous = {i: ("start %d" % n).encode() for n, i in enumerate(ids)}
    kills = 0
    for round_no in range(1, ROUNDS + 1):
        tag = "r%d" % round_no
        # Bodies stay small: the edit control under Wine fills long wrapped texts in quadratic time.
        padding = [rnd.choice([0, 100, 1000, 4000]) for _ in ids]
        streams = [machine.start("api-edit-stream.exe", note_id, "100000", tag, str(pad), stdin=False)
                   for note_id, pad in zip(ids, padding)]
        # Kill somewhere between the first update and a few seconds of them.
        wait_for(lambda: acked_gens(streams[0]), 30)
        time.sleep(rnd.uniform(0.0, 2.5))
        killed = machine.kill_hard(TARGET.exe)
        kills += 1
        for stream in streams:
            check(wait_for(lambda: not stream.alive(), 30), "an update stream did not end after the kill")
        acked = [acked_gens(s) for s in streams]
        log("round %d: killed %s after %s acknowledged updates" % (round_no, killed, [len(a) for a in acked]))
        # The browser ends with the program that started it (its DevTools pipe closes).
        check(wait_for(lambda: not machine.browser_pids(), 20), "browser left after the kill: %r" % machine.browser_pids())
        handle = TARGET.start(machine)
        stray = machine.stray_files()
        check(not stray, "files left in the notes folder after the restart: %r" % stray)
        notes = machine.read_notes()
        for i, note_id in enumerate(ids):
            check(note_id in notes, "note %s is gone after the kill" % note_id)
            previous[note_id] = check_body(notes[note_id][1], tag, acked[i], previous[note_id], padding[i])
            # The API reads the same text as the file.
            out = machine.api_ok("get", "--id", note_id)
            check(previous[note_id].decode() in out, "--api get of %s differs from its file" % note_id)
    TARGET.stop(machine, handle)
    check(not machine.pids_of(TARGET.exe), "%s still running after its stop" % TARGET.exe)
    check(not machine.stray_files(), "files left after the last stop: %r" % machine.stray_files())
    machine.read_notes()
    log("%d hard kills, no acknowledged update lost, no file damaged" % kills)


def unwritable_note_is_refused_and_kept(machine):
    """A note whose file cannot be written: the API says so, nothing acknowledged is lost, the next save
    after the folder is writable again keeps the text."""
    handle = TARGET.start(machine)
    out = machine.api_ok("create", "--body", "v1")
    note_id = re.search(r'"id":"([^"]+)"', out).group(1)
    # Folders in the way of every temporary name a save writes through: the save cannot complete, whoever
    # runs the test (root ignores permission bits, not a folder where a file must go).
    saving = os.path.join(machine.app, ".notes-saving")
    blockers = [machine.note_path(note_id) + ".deskjotter-part"]
    blockers += [os.path.join(saving, note_id + ".note" + suffix) for suffix in (".part", ".pending")]
    os.makedirs(saving, exist_ok=True)
    for path in blockers:
        os.mkdir(path)
    code, out, err = machine.api("update", "--id", note_id, "--body", "v2")
    check(code == 2 and '"ok":false' in out and "save_failed" in out,
          "update of an unwritable note: exit %d, out %r, err %r" % (code, out, err))
    with open(machine.note_path(note_id), "rb") as f:
        check(f.read().endswith(b"\r\n---\r\nv1"), "the note file changed although its save failed")
    got = machine.api_ok("get", "--id", note_id)
    check('"body":"v1"' in got, "the refused update is visible: %r" % got)
    for path in blockers:
        os.rmdir(path)
    machine.api_ok("update", "--id", note_id, "--body", "v3")
    with open(machine.note_path(note_id), "rb") as f:
        check(f.read().endswith(b"\r\n---\r\nv3"), "the save after the folder became writable is missing")
    TARGET.stop(machine, handle)
    check(not machine.stray_files(), "files left: %r" % machine.stray_files())
    notes = machine.read_notes()
    check(notes[note_id][1] == b"v3", "after the stop the note holds %r" % notes[note_id][1])


def browser_killed_alone(machine):
    """Window mode: the browser behind the manager dies while a note is being updated; the notes and the API
    go on, and the manager gets a new browser with the page loaded again, showing the notes as they are now
    (not the last frame of the dead page)."""
    handle = TARGET.start(machine)
    window, geometry = manager(machine)
    check(wait_for(lambda: machine.browser_pids(), 30), "no browser behind the manager")
    rnd = seeded_random()
    out = machine.api_ok("create", "--body", "before")
    note_id = re.search(r'"id":"([^"]+)"', out).group(1)
    stream = machine.start("api-edit-stream.exe", note_id, "100000", "r1", "100", stdin=False)
    wait_for(lambda: acked_gens(stream), 30)
    time.sleep(rnd.uniform(0.0, 2.0))
    old = set(machine.browser_pids())
    machine.kill_browsers()
    time.sleep(2.0)
    check(machine.pids_of(TARGET.exe), "the program died with its browser")
    check(stream.alive(), "the API stopped answering when the browser died")
    stream.popen.kill()
    # The status bar's right half ("便笺 N · 回收站 M"): note windows open far from it and never cover it.
    status = (geometry["WIDTH"] // 2, geometry["HEIGHT"] - 34, geometry["WIDTH"] // 2 - 8, 30)
    shot = os.path.join(machine.root, "browser-gone.png")
    gone = region_signature(machine, geometry, status, shot)
    log("manager 2 s after the kill: %d colours" % colours_in(shot, geometry))
    # A note made now is on the page that comes back; a dead page's last frame would never show it.
    machine.api_ok("create", "--body", "made while the browser was away")
    new = wait_for(lambda: set(machine.browser_pids()) - old, 30)
    check(new, "no new browser within 30 s after the browser died")
    check(not set(machine.browser_pids()) & old, "processes of the dead browser are left")
    back = os.path.join(machine.root, "browser-back.png")

    def page_back():
        return region_signature(machine, geometry, status, back) != gone and colours_in(back, geometry) > 200
    check(wait_for(page_back, 40, step=1.0), "the manager did not show the page again after the browser died")
    # The page that came back is live: it hears the engine's events and counts the next note.
    time.sleep(3.0)
    settled = region_signature(machine, geometry, status, back)
    machine.api_ok("create", "--body", "made once the page was back")
    check(wait_for(lambda: region_signature(machine, geometry, status, back) != settled, 20, step=1.0),
          "the page that came back does not count a new note")
    machine.api_ok("update", "--id", note_id, "--body", "after")
    TARGET.stop(machine, handle)
    check(machine.read_notes()[note_id][1] == b"after", "the last update is not on disk")


def process_type(pid):
    """The browser process's --type= switch ("renderer", "gpu-process", ...); "" for the browser itself."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            # Processes the zygote forks (the renderers) rewrite their command line as one string.
            args = f.read().replace(b"\0", b" ").split()
    except OSError:
        return None
    for arg in args:
        if arg.startswith(b"--type="):
            return arg[len(b"--type="):].decode("utf-8", "replace")
    return ""


def parent_of(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return int(f.read().rsplit(")", 1)[1].split()[1])
    except (OSError, ValueError, IndexError):
        return 0


def renderer_pids(machine):
    """The renderers of this machine's browsers: their descendants (through the zygote) of type renderer;
    the zygote starts them with an environment of their own, so the browser's marker is not in it."""
    browsers = set(machine.browser_pids())
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or process_type(int(entry)) != "renderer":
            continue
        pid = int(entry)
        for _ in range(8):
            pid = parent_of(pid)
            if pid <= 1 or pid in browsers:
                break
        if pid in browsers:
            found.append(int(entry))
    return found


def renderer_killed_alone(machine):
    """Window mode: only the page's renderer dies (the browser's main process stays); the manager loads the
    page again in the same browser, and the page that comes back is live."""
    handle = TARGET.start(machine)
    window, geometry = manager(machine)
    notes_at_start = len(machine.read_notes())  # the welcome note of a first run
    renderers = lambda: renderer_pids(machine)
    check(wait_for(renderers, 30), "no renderer behind the manager")
    mains = [pid for pid in machine.browser_pids() if process_type(pid) == ""]
    check(mains, "no browser main process")
    # The status bar's right half ("便笺 N · 回收站 M"), as in the browser case.
    status = (geometry["WIDTH"] // 2, geometry["HEIGHT"] - 34, geometry["WIDTH"] // 2 - 8, 30)
    shot = os.path.join(machine.root, "renderer-gone.png")
    machine.api_ok("create", "--body", "before")
    time.sleep(2.0)
    old = set(renderers())
    for pid in old:
        try:
            os.kill(pid, 9)
        except OSError:
            pass
    check(wait_for(lambda: not set(renderers()) & old, 10), "the killed renderers are still there")
    time.sleep(2.0)
    check(machine.pids_of(TARGET.exe), "the program died with the page's renderer")
    check(set(mains) <= set(machine.browser_pids()), "the browser's main process ended with its renderer")
    gone = region_signature(machine, geometry, status, shot)
    # A note made now is on the page that comes back; the dead page's last frame would never show it.
    machine.api_ok("create", "--body", "made while the page was away")
    check(wait_for(lambda: set(renderers()) - old, 30), "no new renderer within 30 s after the renderer died")
    back = os.path.join(machine.root, "renderer-back.png")

    def page_back():
        return region_signature(machine, geometry, status, back) != gone and colours_in(back, geometry) > 200
    check(wait_for(page_back, 40, step=1.0), "the manager did not show the page again after its renderer died")
    check(set(mains) <= set(machine.browser_pids()), "the browser's main process was replaced, not kept")
    time.sleep(3.0)
    settled = region_signature(machine, geometry, status, back)
    machine.api_ok("create", "--body", "made once the page was back")
    check(wait_for(lambda: region_signature(machine, geometry, status, back) != settled, 20, step=1.0),
          "the page that came back does not count a new note")
    TARGET.stop(machine, handle)
    notes = machine.read_notes()
    check(len(notes) == notes_at_start + 3, "%d notes on disk after the stop, not %d" % (len(notes), notes_at_start + 3))


CASES = [hard_kills_during_update_streams, unwritable_note_is_refused_and_kept]
if TARGET.name == "program":
    CASES += [browser_killed_alone, renderer_killed_alone]

if __name__ == "__main__":
    run_suite(CASES, "fault")
