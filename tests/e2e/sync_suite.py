#!/usr/bin/env python3
"""Sync suite: one notes folder kept on two PCs by a file-sync engine, as the README tells users to do.

Each case has two Machines, A and B (each its own display, Wine prefix and program folder), and two real
Syncthing processes that share A's notes folder with B's and nothing else (see syncthing_peer.py). The
program on each side sees the other side's changes only as files that appear, change and vanish in its
notes folder, exactly as a user's second PC would deliver them. The last case needs no Syncthing: it puts
the files a sync engine leaves behind into a notes folder by hand.

    sync_suite.py <bin folder>
    DJ_E2E_TARGET: engine-host (default) or program, for every case but the first, which always runs the
    whole program on both sides. DJ_E2E_ONLY, DJ_E2E_KEEP, DJ_E2E_SEED as in the other suites.
"""
import contextlib
import hashlib
import json
import os
import re
import signal
import subprocess
import sys
import threading
import time

from harness import (Failure, Machine, ProgramTarget, check, log, parse_note, run_cases, seeded_random,
                     target_from_environment, wait_for)
from syncthing_peer import SyncthingPeer, wait_connected

TARGET = target_from_environment()
# Bounds of the waits for the other side. The sync engine itself passes a change on within seconds; the rest
# is room for a busy machine with two cores and two Wine prefixes.
SYNC_BOUND = 180
WINDOW_BOUND = 60
QUIET_SECONDS = 60
# A body of about 2 MB in lines of 64 letters: long enough that a save takes a while, short enough that the
# API frame (4 MiB) and a note window under Wine take it.
BIG_BODY_LETTERS = 2_000_000
BIG_BODY_LINE = 64
# Names that only a save in progress has: none of them may ever reach the notes folder of either side.
SAVING_SUFFIXES = (".part", ".pending", ".tmp", ".deskjotter-part")


def syncthing_temporary(name):
    """Syncthing's own files of a pull in progress, which it writes into the folder it pulls into."""
    return name.startswith(".syncthing.") or name.startswith("~syncthing~")


# ---- what each side shows -------------------------------------------------------------------------------
def listing(machine, trash=False):
    """The API's listing: id -> the note as JSON."""
    args = ["list", "--limit", "2000"] + (["--trash"] if trash else [])
    code, out, err = machine.api(*args, timeout=120)
    check(code == 0 and '"ok":true' in out, "list %s: exit %d, %r %r" % (args, code, out[:300], err))
    return {note["id"]: note for note in json.loads(out)["data"]["notes"]}


def bodies(machine):
    """(active id -> body, trashed id -> body) as the API lists them."""
    return ({i: n["body"] for i, n in listing(machine).items()},
            {i: n["body"] for i, n in listing(machine, trash=True).items()})


def window_with_title(machine, text):
    """The visible note windows whose title is exactly text (the texts in this suite are plain words)."""
    return machine.windows("^%s$" % text)


def folder_files(machine):
    """Every file of the shared notes folder: relative path -> (size, modification time in ns, sha1). Not
    Syncthing's temporary files: it keeps the one of an interrupted pull for a day, to reuse its blocks."""
    files = {}
    for folder, dirs, names in os.walk(machine.notes):
        dirs[:] = [d for d in dirs if d != ".stfolder"]
        for name in names:
            if syncthing_temporary(name):
                continue
            path = os.path.join(folder, name)
            try:
                info = os.stat(path)
                with open(path, "rb") as f:
                    digest = hashlib.sha1(f.read()).hexdigest()
            except OSError:
                continue  # renamed or removed while it was read: the next look sees the result
            files[os.path.relpath(path, machine.notes)] = (info.st_size, info.st_mtime_ns, digest)
    return files


def saving_names_in(files):
    return sorted(p for p in files if os.path.basename(p).endswith(SAVING_SUFFIXES))


def note_files_on_disk(machine):
    """Every note file of the notes folder parsed, a copy's inner id being the original's: file name without
    ".note" -> body text. A damaged file fails the test."""
    found = {}
    for name_id, path in machine.note_files().items():
        with open(path, "rb") as f:
            try:
                found[name_id] = parse_note(f.read())[1].decode("utf-8", "replace")
            except Failure as failure:
                raise Failure("%s: %s" % (path, failure))
    return found


def check_note_files_whole(machine):
    """Every note file of the notes folder and its trash parses; gives id -> body of both together."""
    found = {}
    for trash in (False, True):
        for note_id, (header, body) in machine.read_notes(trash=trash).items():
            found[("trash/" if trash else "") + note_id] = body
    return found


def start(target, machine):
    """Starts the program on one PC; logs how long that took, which a busy machine stretches.

    First the prefix comes to rest: a Wine prefix whose last program just ended (its boot, or the program's
    previous run) shuts its wineserver and services down over the next seconds, and a program started in
    that moment finds no desktop to make its windows on (the engine's start then fails after its 10 s
    bound, with "Failed to start RpcSs service"). A PC that was booted or switched off has no such moment."""
    try:
        machine.wait_wine_idle(timeout=90)
    except subprocess.TimeoutExpired:
        raise Failure("the Wine prefix of %s did not come to rest within 90 s" % machine.root)
    started = time.monotonic()
    handle = target.start(machine)
    log("%s up on %s after %.1f s" % (target.name, os.path.basename(machine.root).split(".")[0],
                                      time.monotonic() - started))
    return handle


# ---- two PCs --------------------------------------------------------------------------------------------
class SyncPair:
    """The two Syncthings of A and B; ended when the case ends, whatever happened."""

    def __init__(self, a, b):
        self.a, self.b = a, b
        self.peer_a = SyncthingPeer(a, "pc-a")
        self.peer_b = SyncthingPeer(b, "pc-b")

    def __enter__(self):
        return self

    def __exit__(self, kind, error, trace):
        if kind is not None:
            for peer in (self.peer_a, self.peer_b):
                log("syncthing %s, last lines of its log:\n%s" % (peer.name, peer.log_tail()))
        for peer in (self.peer_a, self.peer_b):
            peer.stop()
        return False

    def start(self):
        """Generates both homes, introduces the devices to each other and starts both on the notes folders,
        which must exist by then."""
        for peer in (self.peer_a, self.peer_b):
            peer.generate()
        self.peer_a.introduce(self.peer_b)
        self.peer_b.introduce(self.peer_a)
        self.peer_a.start()
        self.peer_b.start()
        took = wait_connected(self.peer_a, self.peer_b)
        log("the two Syncthings connected after %.1f s" % took)

    def in_step(self):
        """Both Syncthings idle with nothing left to pass on, and both notes folders the same files."""
        if not (self.peer_a.idle_and_complete() and self.peer_b.idle_and_complete()):
            return False
        ours = {p: (size, digest) for p, (size, _, digest) in folder_files(self.a).items()}
        theirs = {p: (size, digest) for p, (size, _, digest) in folder_files(self.b).items()}
        return ours == theirs

    def wait_in_step(self, what, timeout=SYNC_BOUND):
        started = time.monotonic()
        ok = wait_for(self.in_step, timeout, step=0.5)
        if not ok:
            only_a = sorted(set(folder_files(self.a)) - set(folder_files(self.b)))
            only_b = sorted(set(folder_files(self.b)) - set(folder_files(self.a)))
            raise Failure("%s: the notes folders are not in step after %ds (only on A %r, only on B %r; %s; %s)"
                          % (what, timeout, only_a, only_b, self.peer_a.describe(), self.peer_b.describe()))
        return time.monotonic() - started

    def check_same_notes(self, what):
        """Both sides' APIs list the same notes with the same texts, active and trashed; gives A's."""
        # A side's engine takes a file in a moment after the sync engine wrote it: waited for, bounded.
        last = {}

        def same():
            last["a"], last["b"] = bodies(self.a), bodies(self.b)
            return last["a"] == last["b"]

        if not wait_for(same, WINDOW_BOUND, step=1.0):
            raise Failure("%s: A lists %s, B lists %s" % (what, _short(last["a"]), _short(last["b"])))
        return last["a"]


def _short(listed):
    return [{i: b[:60] for i, b in part.items()} for part in listed]


# ---- the cases ------------------------------------------------------------------------------------------
def create_update_trash_restore_reach_the_other_pc(stack, a, b):
    """The whole program on both PCs. A's create, update, trash and restore reach B's listing and B's note
    windows."""
    program = ProgramTarget()
    start(program, a)
    welcome_a = sorted(a.note_files())
    check(len(welcome_a) == 1, "A's first run made %r" % welcome_a)
    # Ids are the local time to the second and a per-process counter: two first runs in the same second
    # would name their welcome notes alike, which two PCs set up one after the other never do.
    check(wait_for(lambda: time.strftime("%Y%m%d%H%M%S") > welcome_a[0][:14], 5),
          "the clock did not pass the second of A's welcome note")
    start(program, b)
    pair = stack.enter_context(SyncPair(a, b))
    pair.start()
    pair.wait_in_step("after both first runs")
    active, _ = pair.check_same_notes("after both first runs")
    check(len(active) == 2, "two first runs give two welcome notes on each side, not %r" % sorted(active))

    rnd = seeded_random()
    text = "made on A %d" % rnd.randrange(10**6)
    out = a.api_ok("create", "--body", text)
    created = time.monotonic()
    note_id = json.loads(out)["data"]["id"]
    seen = {}

    def everything_seen():
        now = time.monotonic() - created
        if "file" not in seen and os.path.exists(b.note_path(note_id)):
            seen["file"] = now
        if "window" not in seen and window_with_title(b, text):
            seen["window"] = now
        if "listing" not in seen and listing(b).get(note_id, {}).get("body") == text:
            seen["listing"] = time.monotonic() - created
        return len(seen) == 3

    ok = wait_for(everything_seen, SYNC_BOUND, step=0.05)
    check(ok, "A's new note %s did not reach B within %ds (seen %r)" % (note_id, SYNC_BOUND, seen))
    log("create on A to B: file %.2f s, B's API listing %.2f s, B's note window %.2f s"
        % (seen["file"], seen["listing"], seen["window"]))

    updated = "changed on A %d" % rnd.randrange(10**6)
    a.api_ok("update", "--id", note_id, "--body", updated)
    check(wait_for(lambda: listing(b).get(note_id, {}).get("body") == updated, SYNC_BOUND, step=0.5),
          "A's update did not reach B's listing")
    check(wait_for(lambda: window_with_title(b, updated) and not window_with_title(b, text), WINDOW_BOUND),
          "B's note window does not show A's update (old title shown: %r)" % window_with_title(b, text))

    a.api_ok("delete", "--id", note_id)
    check(wait_for(lambda: note_id in listing(b, trash=True) and note_id not in listing(b), SYNC_BOUND, step=0.5),
          "A's trash did not reach B: B lists %r active" % sorted(listing(b)))
    check(listing(b, trash=True)[note_id]["body"] == updated, "B's trashed note lost its text")
    check(wait_for(lambda: not window_with_title(b, updated), WINDOW_BOUND), "B still shows the trashed note")

    a.api_ok("restore", "--id", note_id)
    check(wait_for(lambda: listing(b).get(note_id, {}).get("body") == updated and note_id not in
                   listing(b, trash=True), SYNC_BOUND, step=0.5), "A's restore did not reach B")
    if wait_for(lambda: window_with_title(a, updated), WINDOW_BOUND):
        check(wait_for(lambda: window_with_title(b, updated), WINDOW_BOUND),
              "A shows the restored note in a window, B does not")
    else:
        log("A shows no window for the restored note, so B need not either")
    pair.wait_in_step("at the end")
    active, trash = pair.check_same_notes("at the end")
    check(active.get(note_id) == updated and note_id not in trash, "the note's end state is wrong: %r" % (active,))


def edits_on_both_pcs_at_once_keep_both_texts(stack, a, b):
    """One note changed on A and on B within a second: both texts stay, as the note and a conflict copy that
    says whose copy it is, and then nothing moves any more."""
    hosts = [start(TARGET, a), start(TARGET, b)]
    pair = stack.enter_context(SyncPair(a, b))
    pair.start()
    note_id = json.loads(a.api_ok("create", "--body", "before both edits"))["data"]["id"]
    check(wait_for(lambda: window_with_title(b, "before both edits"), SYNC_BOUND),
          "the note did not reach B's window")
    pair.wait_in_step("before the edits")

    texts = {"A": "edited on A", "B": "edited on B"}
    done = {}
    barrier = threading.Barrier(2)

    def edit(side, machine):
        barrier.wait(timeout=30)
        try:
            done[side] = (machine.api("update", "--id", note_id, "--body", texts[side]), time.monotonic())
        except Failure as failure:
            done[side] = (failure, time.monotonic())

    threads = [threading.Thread(target=edit, args=(s, m)) for s, m in (("A", a), ("B", b))]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=120)
    for side in ("A", "B"):
        answer = done.get(side, (None,))[0]
        check(isinstance(answer, tuple) and answer[0] == 0 and '"ok":true' in answer[1],
              "the edit on %s: %r" % (side, answer))
    log("the two edits ended %.2f s apart" % abs(done["A"][1] - done["B"][1]))

    last = {}

    def both_texts_as_two_notes(machine):
        notes = listing(machine)
        last[machine.app] = {i: n["body"] for i, n in notes.items()}
        if sorted(n["body"] for n in notes.values()) != sorted(texts.values()):
            return None
        copies = [i for i in notes if i != note_id]
        return notes if note_id in notes and len(copies) == 1 else None

    for machine in (a, b):
        notes = wait_for(lambda: both_texts_as_two_notes(machine), SYNC_BOUND, step=1.0)
        check(notes, "%s does not list both texts as two notes: %r; files on A %r, on B %r; %s; %s"
              % (machine.app, last.get(machine.app), note_files_on_disk(a), note_files_on_disk(b),
                 pair.peer_a.describe(), pair.peer_b.describe()))
        copy_id = next(i for i in notes if i != note_id)
        check(copy_id.startswith(note_id + ".sync-conflict-"), "the second note %r is no conflict copy" % copy_id)
        check(notes[copy_id].get("conflictOf") == note_id, "the copy's JSON: %r" % notes[copy_id])
        check("conflictOf" not in notes[note_id], "the note itself is marked as a copy: %r" % notes[note_id])
    settled = pair.wait_in_step("after the conflict")
    log("both sides in step %.1f s after both listed both texts" % settled)
    active, _ = pair.check_same_notes("after the conflict")
    for machine in (a, b):
        for text in texts.values():
            check(wait_for(lambda: window_with_title(machine, text), WINDOW_BOUND),
                  "%s shows no window with %r" % (machine.app, text))

    # Nobody touches anything now: a program that wrote back what the sync engine brought would make the
    # other side's sync engine bring it back, over and over.
    changes = []
    before = (folder_files(a), folder_files(b))
    end = time.monotonic() + QUIET_SECONDS
    while time.monotonic() < end:
        time.sleep(1.0)
        now = (folder_files(a), folder_files(b))
        for side, old, new in (("A", before[0], now[0]), ("B", before[1], now[1])):
            for path in sorted(set(old) | set(new)):
                if old.get(path) != new.get(path):
                    changes.append((side, path, old.get(path), new.get(path)))
        before = now
    log("%d file changes in both notes folders during %d quiet seconds" % (len(changes), QUIET_SECONDS))
    check(not changes, "files kept changing after the conflict was settled: %r" % changes[:10])
    pair.check_same_notes("after the quiet minute")
    # Each program closes its windows as it stops, and a close saves: nothing of that may differ either.
    for machine, host in zip((a, b), hosts):
        TARGET.stop(machine, host)
    pair.wait_in_step("after both programs stopped")
    for machine in (a, b):
        on_disk = note_files_on_disk(machine)
        check(on_disk == active, "%s's note files after its stop hold %r" % (machine.app, on_disk))


def hard_kill_during_a_big_save_leaves_nothing_half_written(stack, a, b):
    """A killed hard while it writes a body of about 2 MB: every note file on both PCs is whole, and B never
    sees a file of a save in progress."""
    start(TARGET, a)
    start(TARGET, b)
    pair = stack.enter_context(SyncPair(a, b))
    pair.start()
    old_text = "before the big save"
    note_id = json.loads(a.api_ok("create", "--body", old_text))["data"]["id"]
    check(wait_for(lambda: listing(b).get(note_id, {}).get("body") == old_text, SYNC_BOUND, step=0.5),
          "the note did not reach B")

    def generation(n):
        letter = chr(ord("a") + n % 26)
        lines = [letter * min(BIG_BODY_LINE, BIG_BODY_LETTERS - at) for at in range(0, BIG_BODY_LETTERS, BIG_BODY_LINE)]
        return ("big gen %d;" % n).encode() + "\r\n".join(lines).encode()

    def whole(body):
        """The generation number of a whole body of the stream, 0 for the text before it, None otherwise."""
        if body == old_text.encode():
            return 0
        match = re.match(rb"big gen (\d+);", body)
        return int(match.group(1)) if match and body == generation(int(match.group(1))) else None

    part = os.path.join(a.app, ".notes-saving", note_id + ".note.part")
    pids = a.pids_of(TARGET.exe)
    check(pids, "no %s process on A" % TARGET.exe)
    stream = a.start("api-edit-stream.exe", note_id, "1000", "big", str(BIG_BODY_LETTERS), str(BIG_BODY_LINE),
                     stdin=False)
    check(wait_for(lambda: any(l.startswith("acked") for l in stream.output()), 120),
          "the first big update was not acknowledged: %r" % stream.output())
    # The next save's partial file is the moment: killed while it is being written, not between saves.
    deadline = time.monotonic() + 120
    while not os.path.exists(part):
        check(time.monotonic() < deadline and stream.alive(), "no save of the big note began: %r" % stream.output())
        time.sleep(0.0005)
    for pid in pids:
        with contextlib.suppress(OSError):
            os.kill(pid, signal.SIGKILL)
    a.kill_hard(TARGET.exe)
    check(wait_for(lambda: not stream.alive(), 30), "the update stream did not end after the kill")
    acked = [int(l.split()[1]) for l in stream.output() if l.startswith("acked ")]
    left = os.path.getsize(part) if os.path.exists(part) else None
    log("A killed during the save after %d acknowledged updates; partial file left: %s bytes of %d"
        % (len(acked), left, len(generation(len(acked) + 1))))

    on_a = check_note_files_whole(a)
    gen_a = whole(on_a[note_id])
    check(gen_a is not None, "A's note file holds no whole text: %r... (%d bytes)" % (on_a[note_id][:40], len(on_a[note_id])))
    check(gen_a in (acked[-1], acked[-1] + 1), "A's note holds generation %d, %d were acknowledged" % (gen_a, acked[-1]))
    check(not saving_names_in(folder_files(a)), "A's notes folder holds %r" % saving_names_in(folder_files(a)))
    pair.wait_in_step("after the kill")
    on_b = check_note_files_whole(b)
    check(on_b == on_a, "B's note files differ from A's")
    pulled = pair.peer_b.pulled_items()
    check(pulled is not None, "B's Syncthing events could not be read whole")
    reached = [name for name in pulled if os.path.basename(name).endswith(SAVING_SUFFIXES)]
    check(not reached, "files of a save in progress reached B: %r" % reached)
    check(not saving_names_in(folder_files(b)), "B's notes folder holds %r" % saving_names_in(folder_files(b)))
    log("B took %d items from A, all whole note files; both hold generation %d" % (len(pulled), gen_a))

    start(TARGET, a)
    check(not a.stray_files(), "files left on A after its restart: %r" % a.stray_files())
    pair.wait_in_step("after A's restart")
    active, _ = pair.check_same_notes("after A's restart")
    check(whole(active[note_id].encode()) == gen_a, "the restarted A lists another text than its file held")
    for machine in (a, b):
        check_note_files_whole(machine)


def pc_off_while_the_other_changes_notes(stack, a, b):
    """B off (program and sync engine) while A makes 20 edits and a new note; B started again ends with A's
    texts."""
    start(TARGET, a)
    host_b = start(TARGET, b)
    pair = stack.enter_context(SyncPair(a, b))
    pair.start()
    ids = [json.loads(a.api_ok("create", "--body", "note %d first text" % n))["data"]["id"] for n in range(3)]
    pair.wait_in_step("before B is off")
    pair.check_same_notes("before B is off")
    TARGET.stop(b, host_b)
    pair.peer_b.stop()
    log("B is off")
    last = {}
    for n in range(20):
        note_id = ids[n % 3]
        last[note_id] = "note %d edit %d" % (n % 3, n + 1)
        a.api_ok("update", "--id", note_id, "--body", last[note_id])
    new_id = json.loads(a.api_ok("create", "--body", "made while B was off"))["data"]["id"]
    last[new_id] = "made while B was off"
    expected = bodies(a)
    check(expected[0] == last, "A lists %r after its edits" % (expected[0],))
    # B's program first, so that its open windows show the old texts until the files come.
    log("A made 20 edits and a new note; B starts again")
    start(TARGET, b)
    started = time.monotonic()
    pair.peer_b.start()
    took = pair.wait_in_step("after B came back")
    log("B's notes folder in step %.1f s after its Syncthing started (%.1f s of that to connect)"
        % (time.monotonic() - started, took))
    check(pair.check_same_notes("after B came back") == expected, "the two sides agree on other texts than A's")
    for note_id, text in last.items():
        check(wait_for(lambda: window_with_title(b, text), WINDOW_BOUND), "B shows no window with %r" % text)
    for n in range(3):
        stale = [t for t in ["note %d first text" % n] + ["note %d edit %d" % (n, e) for e in range(1, 21)]
                 if t != last[ids[n]] and window_with_title(b, t)]
        check(not stale, "B still shows old texts %r" % stale)


def note_file(note_id, body):
    return ("DESKJOTTER/1\r\nid=%s\r\nfolder=\r\ncolor=FFF2A8\r\nrect=180,140,320,240\r\nalpha=235\r\ntop=0\r\n"
            "rollup=0\r\nfont=Microsoft YaHei UI|12|0\r\nalarm=\r\ncreated=2027-01-01T12:00:00\r\n"
            "modified=2027-01-01T12:00:00\r\n---\r\n%s" % (note_id, body)).encode()


def left_behind_sync_files_are_no_one_elses_notes(stack, a):
    """A notes folder as a sync engine may leave it: a note in the trash, a conflict copy of it in the
    notes folder, and a whole note Y in the sync engine's own temporary file. Two starts later the copy is
    the one active note (by its own id), X the one trashed note, and neither X.note nor Y.note was made."""
    x, y = "20270101120000-001", "20270101120100-002"
    copy = x + ".sync-conflict-20270101-120500-ABCDEFG"
    temporary = os.path.join(a.notes, ".syncthing.%s.note.tmp" % y)
    os.makedirs(os.path.join(a.notes, "trash"))
    files = {a.note_path(x, trash=True): note_file(x, "X in the trash"),
             os.path.join(a.notes, copy + ".note"): note_file(x, "the conflict copy of X"),
             temporary: note_file(y, "Y on its way")}
    for path, data in files.items():
        parse_note(data)
        with open(path, "wb") as f:
            f.write(data)
    for run in (1, 2):
        host = start(TARGET, a)
        active, trash = bodies(a)
        check(active == {copy: "the conflict copy of X"}, "start %d lists active %r" % (run, active))
        check(trash == {x: "X in the trash"}, "start %d lists trashed %r" % (run, trash))
        check(listing(a)[copy].get("conflictOf") == x, "the copy is not marked as X's")
        TARGET.stop(a, host)
        made = [p for p in (a.note_path(x), a.note_path(y)) if os.path.exists(p)]
        check(not made, "start %d made %r" % (run, made))
    with open(temporary, "rb") as f:
        check(f.read() == files[temporary], "the sync engine's temporary file was changed")


CASES = [(create_update_trash_restore_reach_the_other_pc, 2), (edits_on_both_pcs_at_once_keep_both_texts, 2),
         (hard_kill_during_a_big_save_leaves_nothing_half_written, 2), (pc_off_while_the_other_changes_notes, 2),
         (left_behind_sync_files_are_no_one_elses_notes, 1)]


SIDES = {case: sides for case, sides in CASES}


@contextlib.contextmanager
def machines_of(case, bin_dir, keep):
    """The case's stack (for the Syncthings it starts) and one Machine per PC."""
    with contextlib.ExitStack() as stack:
        machines = [stack.enter_context(Machine(bin_dir, "sync-" + side, keep=keep)) for side in "ab"[:SIDES[case]]]
        yield (stack, *machines)


def main():
    run_cases([case for case, _ in CASES], machines_of)


if __name__ == "__main__":
    main()
