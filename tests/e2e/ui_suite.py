#!/usr/bin/env python3
"""End-to-end suite: the program as a user meets it, with input through the X server (xdotool).

    ui_suite.py <bin folder>
    DJ_E2E_TARGET: engine-host (the engine's windows, tray and hotkeys) or program (window mode as well).

Under Wine a global hotkey reaches the program only while one of Wine's windows has the keyboard focus (Wine
sees the keys of its own windows; it does not grab keys on the X root window), so each hotkey case first
clicks into a note window, as a user's click would.
"""
import json
import os
import re
import time

from harness import check, log, run_suite, target_from_environment, wait_for

TARGET = target_from_environment()
CAPTION_BAND = 26  # the note window's caption is its top 26 pixels


def active_notes(machine):
    return {n["id"]: n for n in json.loads(machine.api_ok("list", "--limit", "2000"))["data"]["notes"]}


def trashed_notes(machine):
    return {n["id"]: n for n in json.loads(machine.api_ok("list", "--trash", "--limit", "2000"))["data"]["notes"]}


def note_window(machine, title, timeout=20):
    found = wait_for(lambda: machine.windows(title), timeout)
    check(found, "no visible window titled %r" % title)
    return found[0], machine.window_geometry(found[0])


def created_note(machine, body):
    note_id = re.search(r'"id":"([^"]+)"', machine.api_ok("create", "--body", body)).group(1)
    return note_id, note_window(machine, body)


def body_on_disk(machine, note_id):
    try:
        with open(machine.note_path(note_id), "rb") as f:
            data = f.read()
    except OSError:
        return None
    at = data.find(b"\r\n---\r\n")
    return data[at + 7:] if at >= 0 else None


def hotkey_makes_a_note_and_typing_is_saved(machine):
    handle = TARGET.start(machine)
    first_id, (window, geometry) = created_note(machine, "focus here")
    machine.click(geometry["X"] + 100, geometry["Y"] + 100)
    before = set(active_notes(machine))
    machine.key("ctrl+alt+n")
    new_ids = wait_for(lambda: set(machine.note_files()) - before - {first_id}, 20)
    check(new_ids and len(new_ids) == 1, "Ctrl+Alt+N made %r new notes" % (new_ids,))
    new_id = new_ids.pop()
    check(body_on_disk(machine, new_id) == "新便笺".encode(), "the new note's file holds %r" % body_on_disk(machine, new_id))
    window, geometry = note_window(machine, "新便笺")
    machine.click(geometry["X"] + 100, geometry["Y"] + 100)
    machine.key("ctrl+End")
    typed_text = " typed through the X server 123"
    machine.type_text(typed_text)
    text = "新便笺" + typed_text
    typed = time.monotonic()
    saved = wait_for(lambda: body_on_disk(machine, new_id) == text.encode(), 15, step=0.05)
    check(saved, "the typed text is not on disk: %r" % body_on_disk(machine, new_id))
    log("typed text on disk %.2f s after the last key" % (time.monotonic() - typed))
    got = json.loads(machine.api_ok("get", "--id", new_id))["data"]["note"]["body"]
    check(got == text, "--api get gives %r" % got)
    TARGET.stop(machine, handle)
    check(body_on_disk(machine, new_id) == text.encode(), "the stop changed the typed note")


def note_menu_moves_a_note_to_the_trash(machine):
    handle = TARGET.start(machine)
    note_id, (window, geometry) = created_note(machine, "trash me")
    keep_id, _ = created_note(machine, "keep me")
    # The caption's context menu; its last two items are "删除到回收站" and "关闭便笺".
    machine.click(geometry["X"] + 60, geometry["Y"] + CAPTION_BAND // 2, button=3)
    time.sleep(1.0)
    machine.key("Up", "Up", "Return")
    moved = wait_for(lambda: os.path.exists(machine.note_path(note_id, trash=True)), 20)
    check(moved, "the note file did not move to the trash")
    check(not os.path.exists(machine.note_path(note_id)), "the note file is still among the active notes")
    check(wait_for(lambda: not machine.windows("trash me"), 10), "the trashed note's window is still shown")
    check(note_id in trashed_notes(machine), "--api list --trash does not list the note")
    check(set(active_notes(machine)) >= {keep_id} and note_id not in active_notes(machine), "active notes wrong")
    trash = machine.read_notes(trash=True)
    check(trash[note_id][1] == b"trash me", "the trashed file holds %r" % trash[note_id][1])
    TARGET.stop(machine, handle)


def tray_menu_makes_a_note(machine):
    handle = TARGET.start(machine)
    tray = wait_for(lambda: machine.windows("Wine System Tray"), 20)
    check(tray, "no tray window")
    geometry = machine.window_geometry(tray[0])
    before = set(machine.note_files())
    # The first icon of a fresh prefix's tray is the program's; its menu's first item is "新建便笺(&N)".
    machine.click(geometry["X"] + 10, geometry["Y"] + geometry["HEIGHT"] // 2, button=3)
    time.sleep(1.0)
    machine.key("Down", "Return")
    new_ids = wait_for(lambda: set(machine.note_files()) - before, 20)
    check(new_ids and len(new_ids) == 1, "the tray menu made %r new notes" % (new_ids,))
    check(body_on_disk(machine, new_ids.pop()) == "新便笺".encode(), "the tray's note has the wrong text")
    check(note_window(machine, "新便笺"), "no window for the tray's note")
    TARGET.stop(machine, handle)


CASES = [hotkey_makes_a_note_and_typing_is_saved, note_menu_moves_a_note_to_the_trash, tray_menu_makes_a_note]

if __name__ == "__main__":
    run_suite(CASES, "ui")
