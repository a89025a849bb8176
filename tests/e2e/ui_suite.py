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

from harness import (MANAGER_TITLE, check, colours_in, log, manager, region_signature, run_suite,
                     target_from_environment, wait_for)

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
    before = set(machine.note_files())
    machine.tray_menu(machine.TRAY_FIRST_ITEM)  # "新建便笺(&N)"
    new_ids = wait_for(lambda: set(machine.note_files()) - before, 20)
    check(new_ids and len(new_ids) == 1, "the tray menu made %r new notes" % (new_ids,))
    check(body_on_disk(machine, new_ids.pop()) == "新便笺".encode(), "the tray's note has the wrong text")
    check(note_window(machine, "新便笺"), "no window for the tray's note")
    TARGET.stop(machine, handle)


WELCOME_FIRST_LINE = "欢迎使用便笺"
# Places in the manager page at its first size (820 x 560): the toolbar's "新建便笺" measured from the
# window's right edge, the sidebar's trash row, the editor's text area, and its "保存" once the sheet is
# scrolled to its end.
NEW_BUTTON_FROM_RIGHT, TOOLBAR_Y = 337, 91
TRASH_ROW = (59, 173)
EDITOR_BODY = (400, 200)
EDITOR_SAVE_SCROLLED = (677, 492)


def first_run_shows_manager_welcome_note_and_tray(machine):
    handle = TARGET.start(machine)
    window, geometry = manager(machine)
    note_window(machine, WELCOME_FIRST_LINE)
    check(machine.windows("Wine System Tray"), "no tray icon window")
    notes = machine.read_notes()
    check(len(notes) == 1, "a first run made %d notes" % len(notes))
    body = list(notes.values())[0][1]
    check(body.startswith("欢迎使用便笺\r\n\r\nCtrl+Alt+N  新建便笺".encode()), "welcome body %r" % body[:60])
    time.sleep(2)
    shot = os.path.join(machine.root, "first-run.png")
    check(machine.screenshot(shot), "no screenshot")
    # A rendered page (text, buttons, cards) has many colours; a blank or splash-only window has few.
    colours = colours_in(shot, geometry)
    log("manager window: %d colours" % colours)
    check(colours > 200, "the manager window shows only %d colours: no rendered page" % colours)
    if os.environ.get("DJ_E2E_SCREENSHOT"):
        import shutil
        shutil.copy(shot, os.environ["DJ_E2E_SCREENSHOT"])
    TARGET.stop(machine, handle)


def manager_editor_and_hotkey(machine):
    handle = TARGET.start(machine)
    window, geometry = manager(machine)
    X, Y = geometry["X"], geometry["Y"]
    # The manager's own editor: "新建便笺", a body typed into its text area, "保存".
    before = set(machine.note_files())
    machine.click(X + geometry["WIDTH"] - NEW_BUTTON_FROM_RIGHT, Y + TOOLBAR_Y)
    time.sleep(2.0)
    machine.click(X + EDITOR_BODY[0], Y + EDITOR_BODY[1])
    time.sleep(1.0)
    text = "made in the manager editor"
    machine.type_text(text)
    time.sleep(0.5)
    machine.key("ctrl+Return")  # the editor's save key
    new_ids = wait_for(lambda: set(machine.note_files()) - before, 5)
    if not new_ids:
        # A page without the save key: "保存" at the end of the scrolled sheet.
        log("no save on Ctrl+Enter; clicking 保存")
        for _ in range(10):
            machine.xdotool("click", "5")
        time.sleep(1.0)
        machine.click(X + EDITOR_SAVE_SCROLLED[0], Y + EDITOR_SAVE_SCROLLED[1])
        new_ids = wait_for(lambda: set(machine.note_files()) - before, 15)
    check(new_ids and len(new_ids) == 1, "the editor made %r notes" % (new_ids,))
    new_id = new_ids.pop()
    check(wait_for(lambda: body_on_disk(machine, new_id) == text.encode(), 10),
          "the editor's note holds %r" % body_on_disk(machine, new_id))
    check(note_window(machine, text), "no desktop window for the editor's note")
    # Ctrl+Alt+M hides the manager, and (pressed in a note window) shows it again.
    machine.click(X + geometry["WIDTH"] // 2, Y + geometry["HEIGHT"] - 80)
    machine.key("ctrl+alt+m")
    check(wait_for(lambda: not machine.windows(MANAGER_TITLE), 15), "Ctrl+Alt+M did not hide the manager")
    _, welcome = note_window(machine, WELCOME_FIRST_LINE)
    machine.click(welcome["X"] + 100, welcome["Y"] + 120)
    machine.key("ctrl+alt+m")
    manager(machine, 15)
    TARGET.stop(machine, handle)


def note_trashed_from_its_menu_shows_in_the_manager_trash(machine):
    handle = TARGET.start(machine)
    window, geometry = manager(machine)
    X, Y = geometry["X"], geometry["Y"]
    machine.click(X + TRASH_ROW[0], Y + TRASH_ROW[1])
    time.sleep(1.5)
    grid = (200, 110, geometry["WIDTH"] - 220, 200)
    empty = region_signature(machine, geometry, grid, os.path.join(machine.root, "trash-empty.png"))
    note_id, (note, note_geometry) = created_note(machine, "trash me")
    machine.click(note_geometry["X"] + 60, note_geometry["Y"] + CAPTION_BAND // 2, button=3)
    time.sleep(1.0)
    machine.key("Up", "Up", "Return")
    check(wait_for(lambda: os.path.exists(machine.note_path(note_id, trash=True)), 20), "not moved to the trash")
    # The page hears "changed" and reloads its trash view on its own.
    shown = wait_for(lambda: region_signature(machine, geometry, grid, os.path.join(machine.root, "trash.png"))
                     != empty, 15, step=0.5)
    check(shown, "the manager's trash view did not change after the note was trashed")
    check(note_id in trashed_notes(machine), "--api list --trash does not list the note")
    TARGET.stop(machine, handle)


def tray_exit_ends_everything(machine):
    handle = TARGET.start(machine)
    _, welcome = note_window(machine, WELCOME_FIRST_LINE)
    welcome_id = list(machine.note_files())[0]
    # Into its first lines: on this 1280 x 1024 screen the centred manager leaves no free place, so the note
    # overlaps it, and the manager may come in front of it at its reveal; a person clicks what is in sight.
    machine.click(welcome["X"] + 100, welcome["Y"] + 50)
    machine.key("ctrl+End")
    machine.type_text(" last words")
    # At once, before the autosave's pause is over: the exit itself must save it.
    machine.tray_menu(machine.TRAY_LAST_ITEM)  # "退出(&X)"
    gone = wait_for(lambda: not machine.pids_of("Deskjotter.exe"), 30)
    check(gone, "Deskjotter.exe still running 30 s after the tray's exit")
    check(handle.popen.wait(timeout=10) == 0, "the program ended with %r" % handle.popen.returncode)
    check(wait_for(lambda: not machine.browser_pids(), 15), "browser processes left: %r" % machine.browser_pids())
    check(body_on_disk(machine, welcome_id).endswith(b" last words"), "the typed words were not saved")
    check(not machine.stray_files(), "files left: %r" % machine.stray_files())
    machine.read_notes()


def exit_while_starting_ends_everything(machine):
    """The tray's exit as soon as the tray is there: the engine is up (it starts beside the browser), the
    browser and its page may still be starting. The program and its browser end all the same."""
    machine.start("Deskjotter.exe", name="Deskjotter", stdin=False)
    check(wait_for(lambda: machine.windows("Wine System Tray"), 60, step=0.05), "no tray icon")
    started = time.monotonic()
    machine.exit_program(30)
    log("program and browser gone %.1f s after the tray's exit during the start" % (time.monotonic() - started))
    check(not machine.stray_files(), "files left: %r" % machine.stray_files())
    machine.read_notes()


def api_from_cold_starts_the_program(machine):
    # Nothing runs: the command line starts the program and waits for its API within the default wait.
    # The test's wait is far above the default 8 s, so that a loaded machine does not fail it; the time it
    # took is printed beside the default.
    start = time.monotonic()
    code, out, err = machine.api("create", "--body", "from cold", "--timeout", "30000")
    cold = time.monotonic() - start
    check(code == 0 and '"ok":true' in out, "cold create: exit %d, %r %r" % (code, out, err))
    note_id = re.search(r'"id":"([^"]+)"', out).group(1)
    check(body_on_disk(machine, note_id) == b"from cold", "the cold create's note is not on disk")
    start = time.monotonic()
    machine.api_ok("status")
    warm = time.monotonic() - start
    log("--api create from cold %.2f s (default wait 8 s), --api status warm %.2f s" % (cold, warm))
    check(len(machine.pids_of("Deskjotter.exe")) == 1, "not exactly one program running after the cold start")
    machine.kill_hard("Deskjotter.exe")
    machine.kill_browsers()
    code, out, err = machine.api("status", "--no-launch", "--timeout", "1000")
    check(code == 3 and "unavailable" in err, "--no-launch with nothing running: exit %d, %r" % (code, err))
    check(not machine.pids_of("Deskjotter.exe"), "--no-launch started the program")


ENGINE_CASES = [hotkey_makes_a_note_and_typing_is_saved, note_menu_moves_a_note_to_the_trash, tray_menu_makes_a_note]
PROGRAM_CASES = [first_run_shows_manager_welcome_note_and_tray, manager_editor_and_hotkey,
                 note_trashed_from_its_menu_shows_in_the_manager_trash, tray_exit_ends_everything,
                 exit_while_starting_ends_everything, api_from_cold_starts_the_program]
CASES = ENGINE_CASES + (PROGRAM_CASES if TARGET.name == "program" else [])

if __name__ == "__main__":
    run_suite(CASES, "ui")
