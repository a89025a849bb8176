"""The end-to-end harness: real Deskjotter processes under Wine on a display and in a prefix of their own.

A `Machine` is what a user's computer is to the program: its own Xvfb display, its own freshly booted Wine
prefix and a folder with a copy of the program in it (the notes folder lies beside the executable). Nothing of
it is shared with other suites, so a suite may press global hotkeys, own the per-user pipe and kill processes
hard without disturbing anything else that runs at the same time.

Every wait has a bound; every process a Machine starts is ended when it closes.
"""
import contextlib
import hashlib
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

WINE_ENV = {"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}
# The one place where a prefix's fonts are set up, for the scripts' prefixes and these alike.
WINE_FONTS_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                                 "wine-fonts.sh")
NOTE_MAGIC = b"DESKJOTTER/1\r\n"
NOTE_KEYS = [b"id", b"folder", b"color", b"rect", b"alpha", b"top", b"rollup", b"font", b"alarm",
             b"created", b"modified"]


def log(*parts):
    print(time.strftime("%H:%M:%S"), *parts, flush=True)


def wine_program():
    for name in ("wine64", "/usr/lib/wine/wine64", "wine"):
        found = shutil.which(name)
        if found:
            return found
    raise RuntimeError("wine is not installed")


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def note_retry(what):
    """Says in the test command's retry log that a Wine process died while starting and was started again."""
    log("retry:", what)
    path = os.environ.get("DJ_TEST_RETRY_LOG")
    if path:
        with open(path, "a") as retries:
            retries.write("%s %s\n" % (time.strftime("%H:%M:%S"), what))


def wait_for(predicate, timeout, step=0.1, what="condition"):
    """Polls predicate until it gives a true value (returned) or timeout seconds pass (None)."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= end:
            return None
        time.sleep(step)


def parse_note(data):
    """Reads a note file as the program writes it; gives (header dict, body) or raises Failure."""
    check(data.startswith(NOTE_MAGIC), "note file without its magic line: %r" % data[:40])
    sep = data.find(b"\r\n---\r\n")
    check(sep >= 0, "note file without its separator: %r" % data[:200])
    header = {}
    lines = data[len(NOTE_MAGIC):sep].split(b"\r\n")
    keys = [line.split(b"=", 1)[0] for line in lines]
    check(keys == NOTE_KEYS, "note header keys %r" % keys)
    for line in lines:
        key, value = line.split(b"=", 1)
        header[key.decode()] = value.decode("utf-8", "replace")
    check(re.fullmatch(r"[0-9A-F]{6}", header["color"]) is not None, "bad color line %r" % header["color"])
    check(re.fullmatch(r"-?\d+,-?\d+,-?\d+,-?\d+", header["rect"]) is not None, "bad rect %r" % header["rect"])
    return header, data[sep + 7:]


class Process:
    """One process a Machine started, with its output collected by a reader thread."""

    def __init__(self, popen, name):
        self.popen = popen
        self.name = name
        self.lines = []
        import threading
        self._lock = threading.Lock()
        self._reader = None
        if popen.stdout is not None:
            self._reader = threading.Thread(target=self._read, daemon=True)
            self._reader.start()

    def _read(self):
        for raw in self.popen.stdout:
            with self._lock:
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\r\n"))

    def output(self):
        with self._lock:
            return list(self.lines)

    def wait_line(self, prefix, timeout):
        return wait_for(lambda: next((l for l in self.output() if l.startswith(prefix)), None), timeout)

    def alive(self):
        return self.popen.poll() is None

    def reading(self):
        """Whether the output may still grow: its reader has not met the end of the pipe yet."""
        return self._reader is not None and self._reader.is_alive()


class Machine:
    """A display, a fresh Wine prefix and a program folder of their own."""

    def __init__(self, bin_dir, name, keep=False):
        self.bin_dir = os.path.abspath(bin_dir)
        self.keep = keep
        base = os.environ.get("DJ_E2E_DIR") or os.path.join(os.path.dirname(self.bin_dir), "e2e")
        os.makedirs(base, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix=name + ".", dir=base)
        self.prefix = os.path.join(self.root, "prefix")
        self.app = os.path.join(self.root, "app")
        os.makedirs(self.app)
        self.wine = wine_program()
        self.processes = []
        self.xvfb = None
        self.display = None
        self.env = None

    # ---- set-up and tear-down -------------------------------------------------------------------------
    def __enter__(self):
        try:
            self._start_display()
            self.env = dict(os.environ)
            self.env.update(WINE_ENV)
            self.env["WINEPREFIX"] = self.prefix
            self.env["DISPLAY"] = self.display
            boot = self._boot_prefix()
            if boot != 0:
                # Seen once in a full run, right after another suite's prefix went down: a new prefix that
                # does not boot is Wine's start-up, not the program's. Booted again from nothing, once, logged.
                note_retry("wineboot of a new prefix ended with %d" % boot)
                subprocess.run([shutil.which("wineserver") or "wineserver", "-k"], env=self.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
                shutil.rmtree(self.prefix, ignore_errors=True)
                boot = self._boot_prefix()
            check(boot == 0, "wineboot failed (%d)" % boot)
            # As every prefix of the scripts: Chinese readable in the program's windows, menus and boxes.
            fonts = subprocess.run(["bash", WINE_FONTS_SCRIPT], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, timeout=240).returncode
            check(fonts == 0, "the prefix's CJK fonts were not set up (%d)" % fonts)
            for exe in ("Deskjotter.exe", "engine-host.exe", "api-load-client.exe", "api-edit-stream.exe",
                        "bench-helper.exe"):
                source = os.path.join(self.bin_dir, exe)
                if os.path.exists(source):
                    shutil.copy2(source, os.path.join(self.app, exe))
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _boot_prefix(self):
        return subprocess.run([self.wine, "wineboot", "-i"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=240).returncode

    def _start_display(self):
        for n in range(200, 400):
            if os.path.exists("/tmp/.X11-unix/X%d" % n) or os.path.exists("/tmp/.X%d-lock" % n):
                continue
            self.xvfb = subprocess.Popen(["Xvfb", ":%d" % n, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # The display is ours only when the lock names our server: two machines starting at once both saw
            # the number free, and the one whose server lost the lock found the other's socket and took that
            # display too (its clicks then went to the other machine's tray).
            def ours():
                return self._lock_holder(n) == self.xvfb.pid and os.path.exists("/tmp/.X11-unix/X%d" % n)
            if wait_for(lambda: ours() or self.xvfb.poll() is not None, 20) and self.xvfb.poll() is None:
                self.display = ":%d" % n
                return
            self.xvfb.kill()
            self.xvfb.wait()
        raise Failure("no free display for Xvfb")

    @staticmethod
    def _lock_holder(n):
        try:
            with open("/tmp/.X%d-lock" % n) as f:
                return int(f.read().strip() or 0)
        except (OSError, ValueError):
            return 0

    def close(self):
        for proc in self.processes:
            if proc.alive():
                proc.popen.kill()
        if self.env:
            subprocess.run([shutil.which("wineserver") or "wineserver", "-k"], env=self.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
            self.kill_browsers()
        for proc in self.processes:
            try:
                proc.popen.wait(timeout=20)
            except subprocess.TimeoutExpired:
                pass
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
        if not self.keep:
            shutil.rmtree(self.root, ignore_errors=True)

    # ---- paths ----------------------------------------------------------------------------------------
    @property
    def exe(self):
        return os.path.join(self.app, "Deskjotter.exe")

    @property
    def notes(self):
        return os.path.join(self.app, "notes")

    def note_path(self, note_id, trash=False):
        return os.path.join(self.notes, "trash", note_id + ".note") if trash else \
            os.path.join(self.notes, note_id + ".note")

    # ---- processes ------------------------------------------------------------------------------------
    def start(self, exe, *args, name=None, stdin=True):
        popen = subprocess.Popen([self.wine, os.path.join(self.app, exe), *args], cwd=self.app, env=self.env,
                                 stdin=subprocess.PIPE if stdin else subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        proc = Process(popen, name or exe)
        self.processes.append(proc)
        return proc

    def run(self, exe, *args, timeout=60):
        """Runs a program to its end; gives (exit code, stdout text, stderr text). A run that ended with an
        error before writing anything died while starting, as a Wine process now and then does under heavy
        load: it is the one retry the test command allows, logged in the run's retry log."""
        code, out, err = self._run_once(exe, *args, timeout=timeout)
        if code != 0 and not out and not err:
            note_retry("%s %s ended with %d before its first line" % (exe, " ".join(args), code))
            code, out, err = self._run_once(exe, *args, timeout=timeout)
        return code, out, err

    def _run_once(self, exe, *args, timeout=60):
        # Output goes to files, and the wait is for the process alone: a program this one starts (the --api
        # client's launch) may hold the inherited output open long after this process ended.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            proc = subprocess.Popen([self.wine, os.path.join(self.app, exe), *args], cwd=self.app, env=self.env,
                                    stdin=subprocess.DEVNULL, stdout=out, stderr=err)
            try:
                code = proc.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
                raise Failure("%s %s did not end within %ds" % (exe, " ".join(args), timeout))
            out.seek(0)
            err.seek(0)
            return code, out.read().decode("utf-8", "replace"), err.read().decode("utf-8", "replace")

    def api(self, *args, timeout=60):
        return self.run("Deskjotter.exe", "--api", *args, timeout=timeout)

    def api_ok(self, *args, timeout=60):
        code, out, err = self.api(*args, timeout=timeout)
        check(code == 0 and '"ok":true' in out, "--api %s: exit %d, out %r, err %r" % (" ".join(args), code, out, err))
        return out

    def start_engine_host(self, timeout=60):
        """The engine in a process of its own (engine-host.exe): API up, note windows, tray, hotkeys."""
        host = self.start("engine-host.exe", name="engine-host")
        line = host.wait_line("ready", timeout)
        check(line is not None, "engine-host did not report ready within %ds: %r" % (timeout, host.output()))
        check(line.startswith('ready 0 {"ok":true'), "engine-host start: %r" % line)
        return host

    def stop_engine_host(self, host, timeout=60):
        host.popen.stdin.close()
        try:
            host.popen.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("engine-host did not end within %ds after its input ended" % timeout)
        check("stopped" in host.output(), "engine-host ended without stopping: %r" % host.output())

    def pids_of(self, exe_name):
        """Linux process ids of the Windows processes of this machine's program folder with that name."""
        found = []
        needle = exe_name.lower()
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/cmdline" % entry, "rb") as f:
                    cmd = f.read().replace(b"\0", b" ").decode("utf-8", "replace").lower()
                with open("/proc/%s/stat" % entry) as f:
                    state = f.read().rsplit(")", 1)[1].split()[0]
            except OSError:
                continue
            if state == "Z":
                continue
            app = self.app.lower()
            if needle in cmd and (app in cmd or app.replace("/", "\\") in cmd):
                found.append(int(entry))
        return found

    def _environ_has(self, pid, marker):
        try:
            with open("/proc/%d/environ" % pid, "rb") as f:
                return marker in f.read()
        except OSError:
            return False

    def browser_pids(self):
        """Linux browser processes that this machine's Wine processes started."""
        marker = b"WINEPREFIX=" + self.prefix.encode() + b"\0"
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/cmdline" % entry, "rb") as f:
                    cmd = f.read()
                with open("/proc/%s/stat" % entry) as f:
                    state = f.read().rsplit(")", 1)[1].split()[0]
            except OSError:
                continue
            if state == "Z" or b"chrom" not in cmd.split(b"\0")[0]:
                continue
            if self._environ_has(int(entry), marker):
                found.append(int(entry))
        return found

    def kill_browsers(self):
        for pid in self.browser_pids():
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass

    def kill_hard(self, exe_name):
        """Ends every process of that program at once, as a power cut or a task manager would."""
        pids = self.pids_of(exe_name)
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        gone = wait_for(lambda: not self.pids_of(exe_name), 20)
        check(gone, "%s still running after SIGKILL" % exe_name)
        return pids

    # The tray menu's items, top to bottom, as the engine builds it: four commands and a separator before
    # the last.
    TRAY_FIRST_ITEM, TRAY_LAST_ITEM = "first", "last"

    def tray_menu(self, item):
        """Opens the menu of the tray's first icon (the program's, in a prefix of its own) and clicks its first
        or last item. A click, not keys: keys go to whichever thread Wine holds as the foreground, and on a
        busy machine that was now and then not the menu's, which left the menu open and the program running.
        Returns the seconds from the click on the icon to the menu's close."""
        tray = wait_for(lambda: self.windows("Wine System Tray"), 20)
        check(tray, "no tray window")
        geometry = self.window_geometry(tray[0])
        x, y = geometry["X"] + 10, geometry["Y"] + geometry["HEIGHT"] // 2
        before = set(self.windows(""))
        started = time.monotonic()
        self.click(x, y, button=3)
        # The engine thread shows the menu, after whatever it is busy with: on a loaded machine, with many
        # notes, that took longer than any fixed pause. The click goes once the menu is there: a new nameless
        # window at the pointer.
        def menu():
            for window in set(self.windows("")) - before:
                code, name = self.xdotool("getwindowname", str(window))
                box = self.window_geometry(window)
                if code == 0 and name.strip() == "" and box and \
                        box["X"] - 50 <= x <= box["X"] + box["WIDTH"] + 50 and \
                        box["Y"] - 50 <= y <= box["Y"] + box["HEIGHT"] + 50:
                    return window, box
            return None
        found = wait_for(menu, 60, step=0.2)
        check(found, "the tray's menu did not open within 60 s of the click")
        window, box = found
        # Half an item's height (Wine's menu items are about 19 px, the frame 3 px) inside the menu's top or
        # bottom edge.
        inside = 12
        item_y = box["Y"] + inside if item == self.TRAY_FIRST_ITEM else box["Y"] + box["HEIGHT"] - inside
        self.click(box["X"] + box["WIDTH"] // 2, item_y)
        closed = wait_for(lambda: window not in self.windows(""), 30, step=0.2)
        check(closed, "the tray's menu stayed open 30 s after the click on its %s item" % item)
        return time.monotonic() - started

    def exit_program(self, timeout=60):
        """The tray menu's last item, "退出(&X)": the whole program ends, its browser with it. Returns the seconds
        from the click on the item to the end of the program."""
        menu_seconds = self.tray_menu(self.TRAY_LAST_ITEM)
        chosen = time.monotonic()
        if not wait_for(lambda: not self.pids_of("Deskjotter.exe"), timeout):
            raise Failure("Deskjotter.exe still running %ds after the tray's exit (%d of its windows left)"
                          % (timeout, len(self.windows("", only_visible=False))))
        ended = time.monotonic() - chosen
        log("the tray's exit ended the program %.1f s after the click on the item (menu %.1f s)"
            % (ended, menu_seconds))
        check(wait_for(lambda: not self.browser_pids(), 15), "browser processes left: %r" % self.browser_pids())
        return ended

    def wait_wine_idle(self, timeout=60):
        subprocess.run([shutil.which("wineserver") or "wineserver", "-w"], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout)

    # ---- files ----------------------------------------------------------------------------------------
    def note_files(self, trash=False):
        folder = os.path.join(self.notes, "trash") if trash else self.notes
        if not os.path.isdir(folder):
            return {}
        return {n[:-5]: os.path.join(folder, n) for n in os.listdir(folder) if n.endswith(".note")}

    def stray_files(self):
        """Anything in the notes folders that is not a note file (temporary or partial saves), and anything
        left in the store's saving folder beside them."""
        stray = []
        saving = os.path.join(self.app, ".notes-saving")
        for folder in (self.notes, os.path.join(self.notes, "trash"), saving):
            if not os.path.isdir(folder):
                continue
            for name in os.listdir(folder):
                full = os.path.join(folder, name)
                if os.path.isdir(full) or name.endswith(".note"):
                    continue
                stray.append(full)
        return stray

    def read_notes(self, trash=False):
        """All note files parsed: id -> (header, body bytes). A damaged file fails the test."""
        notes = {}
        for note_id, path in self.note_files(trash).items():
            with open(path, "rb") as f:
                data = f.read()
            try:
                header, body = parse_note(data)
            except Failure as failure:
                raise Failure("%s: %s" % (path, failure))
            check(header["id"] == note_id, "%s holds id %r" % (path, header["id"]))
            notes[note_id] = (header, body)
        return notes

    # ---- the X display --------------------------------------------------------------------------------
    def xdotool(self, *args, timeout=20):
        done = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, timeout=timeout)
        return done.returncode, done.stdout.decode("utf-8", "replace")

    def windows(self, name_pattern, only_visible=True):
        args = ["search"] + (["--onlyvisible"] if only_visible else []) + ["--name", name_pattern]
        code, out = self.xdotool(*args)
        return [int(w) for w in out.split()] if code == 0 else []

    def window_geometry(self, window):
        code, out = self.xdotool("getwindowgeometry", "--shell", str(window))
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return {k: int(v) for k, v in values.items() if v.lstrip("-").isdigit()}

    def key(self, *combos):
        for combo in combos:
            self.xdotool("key", "--clearmodifiers", combo)

    def type_text(self, text, delay_ms=30):
        self.xdotool("type", "--delay", str(delay_ms), text, timeout=60 + len(text))

    def click(self, x, y, button=1):
        self.xdotool("mousemove", "--sync", str(x), str(y))
        self.xdotool("click", str(button))

    def screenshot(self, path, window="root"):
        subprocess.run(["import", "-display", self.display, "-window", str(window), path], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        return os.path.exists(path)


MANAGER_TITLE = "Deskjotter · 便笺管理器"


def manager(machine, timeout=30):
    """The manager window and its geometry, once it is shown."""
    found = wait_for(lambda: machine.windows(MANAGER_TITLE), timeout)
    check(found, "the manager window is not shown")
    return found[0], machine.window_geometry(found[0])


def colours_in(path, geometry):
    """Number of colours of a screenshot inside a window's geometry (a rendered page has hundreds)."""
    crop = "%dx%d+%d+%d" % (geometry["WIDTH"], geometry["HEIGHT"], geometry["X"], geometry["Y"])
    out = subprocess.run(["convert", path, "-crop", crop, "-format", "%k", "info:"], capture_output=True, timeout=60)
    return int(out.stdout.decode().strip() or 0)


def region_signature(machine, geometry, box, path):
    """A hash of the pixels of a box (x, y, w, h, relative to the window) in a new screenshot."""
    machine.screenshot(path)
    x, y, w, h = box
    crop = "%dx%d+%d+%d" % (w, h, geometry["X"] + x, geometry["Y"] + y)
    out = subprocess.run(["convert", path, "-crop", crop, "rgb:-"], capture_output=True, timeout=60)
    return hashlib.sha1(out.stdout).hexdigest()


def bin_dir_from_argv():
    if len(sys.argv) < 2:
        print("usage: %s <folder with Deskjotter.exe and the helper programs>" % sys.argv[0], file=sys.stderr)
        sys.exit(2)
    return sys.argv[1]


def run_cases(cases, start_case):
    """Runs each case with what start_case(case, bin_dir, keep) opens for it (a context manager that gives the
    case's arguments); prints one line per case; exit code 1 on a failure."""
    bin_dir = bin_dir_from_argv()
    only = [name for name in os.environ.get("DJ_E2E_ONLY", "").split(",") if name]
    keep = bool(os.environ.get("DJ_E2E_KEEP"))
    failed = 0
    for case in cases:
        if only and not any(name in case.__name__ for name in only):
            continue
        log("RUN", case.__name__)
        start = time.monotonic()
        try:
            with start_case(case, bin_dir, keep) as arguments:
                case(*arguments)
            log("OK  ", case.__name__, "(%.1f s)" % (time.monotonic() - start))
        except Exception as error:  # every failure of a case is reported, the next case still runs
            failed += 1
            log("FAIL", case.__name__, "(%.1f s):" % (time.monotonic() - start), "%s: %s" % (type(error).__name__, error))
    log("%d case(s) failed" % failed if failed else "all cases passed")
    sys.exit(1 if failed else 0)


def run_suite(cases, machine_name):
    """Runs each case function with a Machine of its own."""
    @contextlib.contextmanager
    def one_machine(case, bin_dir, keep):
        with Machine(bin_dir, machine_name, keep=keep) as machine:
            yield (machine,)
    run_cases(cases, one_machine)


def seeded_random():
    seed = int(os.environ.get("DJ_E2E_SEED") or time.time())
    log("random seed", seed, "(DJ_E2E_SEED repeats it)")
    return random.Random(seed)


class EngineHostTarget:
    """The engine in engine-host.exe: the same engine, note windows, tray, hotkeys and API as the program,
    without the manager window."""
    name = "engine-host"
    exe = "engine-host.exe"

    def start(self, machine):
        return machine.start_engine_host()

    def stop(self, machine, handle, timeout=60):
        machine.stop_engine_host(handle, timeout)


class ProgramTarget:
    """The real program in window mode: started as a user starts it. Its engine (notes, tray, hotkeys, API)
    starts beside the browser, so the API is up before the manager page; on a first run the manager then
    shows, in front, once its page has painted."""
    name = "program"
    exe = "Deskjotter.exe"

    def start(self, machine, timeout=90):
        first_run = not machine.note_files() and not machine.note_files(trash=True)
        handle = machine.start("Deskjotter.exe", name="Deskjotter", stdin=False)
        up = wait_for(lambda: machine.api("status", "--no-launch", "--timeout", "1000", timeout=30)[0] == 0,
                      timeout, step=0.5)
        check(up, "the program's API did not come up within %ds" % timeout)
        if first_run:
            # Until then the manager's reveal would take the keyboard from a note a case types into.
            manager(machine, timeout)
        return handle

    def stop(self, machine, handle, timeout=60):
        # The tray menu's exit; the same road as the host's exit request.
        machine.exit_program(timeout)


def target_from_environment():
    name = os.environ.get("DJ_E2E_TARGET", "engine-host")
    return ProgramTarget() if name == "program" else EngineHostTarget()
