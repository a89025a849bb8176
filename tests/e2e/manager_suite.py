#!/usr/bin/env python3
"""The manager of the real program at large stores and after a failed start, read from outside.

    manager_suite.py <bin folder>
    DJ_E2E_MANAGER_SIZES: the store sizes of the cold-start cases (default "2000,10000").

The program runs in window mode under Wine, as a user starts it, with its browser's DevTools port opened by
the test (devtools.py): the page's own footer, folder list and cards are read from the page, the search text
is typed through the X server into the search box, and a screen capture shows the cards in their colours.
The notes are rolled up, a caption each, as in the manager benchmark's stores: the smallest window a note can
have. The manager must not need their windows, which go on opening in turns while the cases look at the page.
"""
import datetime
import os
import subprocess
import time

from devtools import DEBUGGING_SWITCH, open_page
from harness import check, log, manager, run_suite, wait_for

SIZES = [int(s) for s in os.environ.get("DJ_E2E_MANAGER_SIZES", "2000,10000").split(",") if s.strip()]
FOLDERS = ["", "工作", "Home", "读书"]
PLAIN_COLOUR, FOUND_COLOUR = "FFF2A8", "C9E7FF"
SEARCH_WORD = "zebra"
# Bounds from what the program promises, far above what it takes: the API answers within seconds of the
# engine's start at any size, the page asks for its start again at least every 5 s, and the hook waits
# 20 s at most for one command.
API_UP_S = 120
PAGE_STATE_S = 120
SEARCH_S = 30
OPEN_S = 30


def note_text(note_id, folder, colour, body, stamp):
    return ("DESKJOTTER/1\r\nid=%s\r\nfolder=%s\r\ncolor=%s\r\nrect=1100,940,160,60\r\nalpha=235\r\n"
            "top=0\r\nrollup=1\r\nfont=Microsoft YaHei UI|11|0\r\nalarm=\r\ncreated=%s\r\nmodified=%s\r\n"
            "---\r\n%s" % (note_id, folder, colour, stamp, stamp, body)).encode("utf-8")


def write_store(folder, count):
    """count active notes with 200-character bodies in four folders; three of them, the last among them,
    hold the search word and a colour of their own. Gives (every id with its folder, the found ids)."""
    os.makedirs(folder, exist_ok=True)
    base = datetime.datetime(2024, 1, 1, 9, 0, 0)
    found = {count // 7, count // 2, count - 1}
    notes, found_ids = {}, set()
    for i in range(count):
        stamp = (base + datetime.timedelta(minutes=i)).isoformat()
        note_id = (base + datetime.timedelta(minutes=i)).strftime("%Y%m%d%H%M%S") + "-%03d" % (i % 1000)
        words = "第 %d 条便笺 %s line two of note %d with some words to wrap in the card, " % (
            i, SEARCH_WORD if i in found else "horse", i)
        body = (words * 8)[:200]
        note_folder = FOLDERS[i % len(FOLDERS)]
        with open(os.path.join(folder, note_id + ".note"), "wb") as f:
            f.write(note_text(note_id, note_folder, FOUND_COLOUR if i in found else PLAIN_COLOUR, body, stamp))
        notes[note_id] = note_folder
        if i in found:
            found_ids.add(note_id)
    return notes, found_ids


# What the page shows, read in one expression: the footer, the status line, the folder rows and the cards.
PAGE_VIEW = """(() => {
  const text = (e) => e ? e.textContent : null;
  return {
    count: text(document.getElementById('countText')),
    status: text(document.getElementById('status')),
    statusErr: document.getElementById('status').classList.contains('err'),
    folders: [...document.querySelectorAll('#folders .frow')].map((r) =>
      [text(r.querySelector('.label')), text(r.querySelector('.count'))]),
    cards: [...document.querySelectorAll('#grid .card[data-id]')].map((c) => c.getAttribute('data-id')),
    search: document.getElementById('search').value,
  };
})()"""

SEARCH_BOX = """(() => {
  const r = document.getElementById('search').getBoundingClientRect();
  return [r.left + r.width / 2, r.top + r.height / 2, window.devicePixelRatio];
})()"""


CARD_CENTRE = """(() => {
  const r = document.querySelector('#grid .card[data-id="%s"]').getBoundingClientRect();
  return [r.left + r.width / 2, r.top + r.height / 2];
})()"""


def expected_rows(notes):
    counts = {name: 0 for name in FOLDERS}
    for folder in notes.values():
        counts[folder] += 1
    rows = [["全部便笺", str(len(notes))], ["未分类", str(counts[""])]]
    rows += [[name, str(counts[name])] for name in FOLDERS if name]
    return rows + [["回收站", "0"]]


def colour_counts(machine, geometry, box, path):
    """Pixels of each colour (RRGGBB -> count) inside box (x, y, w, h, relative to the window) of a new
    screen capture."""
    check(machine.screenshot(path), "no screenshot")
    x, y, w, h = box
    crop = "%dx%d+%d+%d" % (w, h, geometry["X"] + x, geometry["Y"] + y)
    out = subprocess.run(["convert", path, "-crop", crop, "-depth", "8", "-format", "%c", "histogram:info:-"],
                         capture_output=True, timeout=60).stdout.decode("utf-8", "replace")
    counts = {}
    for line in out.splitlines():
        # "    1234: (255,242,168) #FFF2A8 srgb(255,242,168)"
        parts = line.split()
        if len(parts) >= 3 and parts[0].endswith(":") and parts[2].startswith("#"):
            counts[parts[2][1:7].upper()] = int(parts[0][:-1])
    return counts


def grid_box(geometry):
    """The manager's card grid (x, y, w, h, relative to its window): right of the folder list, below the
    toolbar, above the footer."""
    return (200, 110, geometry["WIDTH"] - 220, geometry["HEIGHT"] - 160)


def grid_on_screen(machine, geometry, name, wanted, timeout):
    """Captures the grid until wanted(colour counts) holds; gives whether it did and the last counts."""
    last = {}

    def shows():
        last.clear()
        last.update(colour_counts(machine, geometry, grid_box(geometry), os.path.join(machine.root, name)))
        return wanted(last)
    return bool(wait_for(shows, timeout, step=0.5)), sorted(last.items(), key=lambda kv: -kv[1])[:5]


def profile_root(machine):
    return os.path.join(machine.prefix, "drive_c", "users")


def start_with_debugging(machine):
    machine.env["WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"] = DEBUGGING_SWITCH
    started = time.monotonic()
    machine.start("Deskjotter.exe", name="Deskjotter", stdin=False)
    return started


def shown_manager(machine, started, timeout):
    """The API's show, as the hotkey or the tray would; the manager's window and its page session."""
    up = wait_for(lambda: machine.api("status", "--no-launch", "--timeout", "1000", timeout=30)[0] == 0,
                  API_UP_S, step=0.5)
    check(up, "the program's API did not come up within %d s" % API_UP_S)
    log("API up %.1f s after the start" % (time.monotonic() - started))
    machine.api_ok("show")
    window, geometry = manager(machine, timeout)
    page = open_page(profile_root(machine), timeout)
    check(page is not None, "no DevTools session on the manager's page")
    return window, geometry, page


def manager_counts_and_searches(machine, count):
    notes, found = write_store(machine.notes, count)
    started = start_with_debugging(machine)
    window, geometry, page = shown_manager(machine, started, 60)
    with page:
        rows = expected_rows(notes)
        want_count = "便笺 %d · 回收站 0" % count
        view = {}

        def counted():
            view.update(page.evaluate(PAGE_VIEW))
            return view["count"] == want_count and view["folders"] == rows and view["cards"]
        shown = wait_for(counted, PAGE_STATE_S, step=0.2)
        check(shown, "the page did not count every note within %d s: %r" % (PAGE_STATE_S, {
            k: view.get(k) for k in ("count", "status", "folders")}))
        log("%d notes: every note counted and cards shown %.1f s after the start (%d cards built)"
            % (count, time.monotonic() - started, len(view["cards"])))
        check(not view["statusErr"], "the status line shows a failure: %r" % view["status"])
        check(set(view["cards"]) <= set(notes), "cards of notes that are not stored: %r" % view["cards"][:3])

        # The grid in the capture: the colour bars of the first notes' cards.
        shown, colours = grid_on_screen(machine, geometry, "grid.png", lambda c: c.get(PLAIN_COLOUR, 0) > 0,
                                        PAGE_STATE_S)
        check(shown, "the capture shows no card bar: %r" % colours)
        # Their captions carry the first line of the body: how far the desktop had come meanwhile.
        log("%d notes: cards on the screen %.1f s after the start, %d note windows shown by then"
            % (count, time.monotonic() - started, len(machine.windows("条便笺"))))

        # The search word typed into the search box, as a user types it.
        x, y, scale = page.evaluate(SEARCH_BOX)
        machine.click(geometry["X"] + int(x * scale), geometry["Y"] + int(y * scale))
        check(wait_for(lambda: page.evaluate("document.activeElement && document.activeElement.id") == "search",
                       10), "the click did not focus the search box")
        machine.type_text(SEARCH_WORD)
        typed = time.monotonic()

        def searched():
            view.update(page.evaluate(PAGE_VIEW))
            return view["search"] == SEARCH_WORD and set(view["cards"]) == found
        answered = wait_for(searched, SEARCH_S, step=0.05)
        check(answered, "the search did not show the right cards within %d s: search %r, cards %r, want %r"
              % (SEARCH_S, view.get("search"), view.get("cards")[:10], sorted(found)))
        log("%d notes: the search's cards %.2f s after the last key" % (count, time.monotonic() - typed))
        check(view["count"] == want_count and view["folders"] == rows, "the search changed the counts: %r"
              % view)
        # On the screen: the found notes' colour, and none of the others' left.
        shown, colours = grid_on_screen(machine, geometry, "found.png", lambda c: c.get(
            FOUND_COLOUR, 0) > 0 and c.get(PLAIN_COLOUR, 0) == 0, SEARCH_S)
        check(shown, "the capture after the search: %r" % colours)
        log("%d notes: the search's cards on the screen %.2f s after the last key"
            % (count, time.monotonic() - typed))

        # The last note's card, double-clicked: its window comes, whether or not its turn had come yet.
        last = max(found)
        title = "第 %d 条便笺" % (count - 1)
        had_window = bool(machine.windows(title))
        x, y = page.evaluate(CARD_CENTRE % last)
        machine.xdotool("mousemove", "--sync", str(geometry["X"] + int(x * scale)),
                        str(geometry["Y"] + int(y * scale)))
        machine.xdotool("click", "--repeat", "2", "--delay", "80", "1")
        clicked = time.monotonic()
        opened = wait_for(lambda: machine.windows(title), OPEN_S, step=0.2)
        check(opened, "no window of the last note %d s after the double click on its card" % OPEN_S)
        log("%d notes: the last note's window %.2f s after the double click on its card (%s before)"
            % (count, time.monotonic() - clicked, "open" if had_window else "not open"))
        status = page.evaluate(PAGE_VIEW)["status"]
        check(status == "已打开便笺", "the status after the open: %r" % status)


def cold_start_case(count):
    def case(machine):
        manager_counts_and_searches(machine, count)
    case.__name__ = "manager_shows_%d_notes_from_cold" % count
    return case


def notes_show_after_a_failed_first_start(machine):
    """The engine cannot open its notes at the first "--ui init" (a file stands where the notes folder
    belongs); the page shows the failure, and once the folder is there its next ask shows the notes."""
    # Three notes, each with the search word and so in the found notes' colour.
    notes, _ = write_store(os.path.join(machine.root, "later"), 3)
    with open(machine.notes, "wb") as f:
        f.write(b"not a folder")
    started = start_with_debugging(machine)
    window, geometry = manager(machine, 120)
    page = open_page(profile_root(machine), 60)
    check(page is not None, "no DevTools session on the manager's page")
    with page:
        view = {}

        def failed():
            view.update(page.evaluate(PAGE_VIEW))
            return view["statusErr"]
        check(wait_for(failed, PAGE_STATE_S, step=0.2), "the page shows no failure: %r" % view)
        log("the start's failure shown %.1f s after the start: %r" % (time.monotonic() - started, view["status"]))
        check(view["cards"] == [] and view["count"] in ("", None), "a failed start shows %r" % view)
        # The engine's own failure, not the host's: the page asked and the engine answered.
        check(view["status"] == "便笺数据目录初始化失败", "status %r" % view["status"])
        os.remove(machine.notes)
        os.rename(os.path.join(machine.root, "later"), machine.notes)
        mended = time.monotonic()

        def shown():
            view.update(page.evaluate(PAGE_VIEW))
            return set(view["cards"]) == set(notes) and view["count"] == "便笺 3 · 回收站 0"
        check(wait_for(shown, PAGE_STATE_S, step=0.2), "the notes did not show after the folder came: %r" % view)
        log("the notes shown %.1f s after the folder came" % (time.monotonic() - mended))
        check(not view["statusErr"], "the failure stayed: %r" % view["status"])
        # The start, done now, hides the manager as any start with notes does; shown, it has the cards.
        machine.api_ok("show")
        window, geometry = manager(machine, 60)
        shown, colours = grid_on_screen(machine, geometry, "mended.png", lambda c: c.get(FOUND_COLOUR, 0) > 0,
                                        PAGE_STATE_S)
        check(shown, "the capture shows no card: %r" % colours)


CASES = [notes_show_after_a_failed_first_start] + [cold_start_case(size) for size in SIZES]

if __name__ == "__main__":
    run_suite(CASES, "manager")
