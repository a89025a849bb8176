"""A Syncthing process for one Machine of the end-to-end harness: the sync engine a user runs beside the
program on each PC, sharing that PC's notes folder (and only it) with one other PC.

Everything stays on this host: it listens on 127.0.0.1 only, at ports free when the run starts, and knows its
one peer by device id at an explicit tcp:// address. Discovery (global and local), relays, NAT traversal,
usage and crash reporting and upgrades are off, so a run needs no network and tells nobody anything. Its
home (keys, configuration, database, log) lies in the Machine's own folder, so nothing is shared with another
run or another suite.
"""
import json
import os
import shutil
import socket
import subprocess
import time
import urllib.request
import xml.etree.ElementTree as ElementTree

from harness import Failure, check, wait_for

FOLDER_ID = "deskjotter-notes"
# The environment's way to say "no upgrades, no default folder, no restarts", whatever the configuration says.
SYNCTHING_ENV = {"STNOUPGRADE": "1", "STNODEFAULTFOLDER": "1", "STNORESTART": "1"}


def syncthing_program():
    found = shutil.which("syncthing")
    if not found:
        raise Failure("syncthing is not installed (scripts/deps.sh installs it)")
    return found


def free_ports(count):
    """Ports free on 127.0.0.1 now, all different: each is held until all are chosen."""
    sockets = []
    try:
        for _ in range(count):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.bind(("127.0.0.1", 0))
            sockets.append(s)
        return [s.getsockname()[1] for s in sockets]
    finally:
        for s in sockets:
            s.close()


def _set(options, name, value):
    element = options.find(name)
    if element is None:
        element = ElementTree.SubElement(options, name)
    element.text = str(value)


class SyncthingPeer:
    """One Syncthing for one Machine: generate(), then introduce() both peers, then start()."""

    def __init__(self, machine, name):
        self.machine = machine
        self.name = name
        self.home = os.path.join(machine.root, "syncthing")
        self.config_path = os.path.join(self.home, "config.xml")
        self.log_path = os.path.join(self.home, "syncthing.log")
        self.sync_port, self.gui_port = free_ports(2)
        self.device_id = None
        self.api_key = None
        self.popen = None
        self.peer = None
        self._log = None
        self.starts = 0
        self._last_event = 0
        self._pulled = []
        self._events_lost = False

    # ---- set-up ---------------------------------------------------------------------------------------
    def generate(self):
        done = subprocess.run([syncthing_program(), "generate", "--home=" + self.home, "--no-default-folder"],
                              env=self._env(), capture_output=True, timeout=120)
        check(done.returncode == 0, "syncthing generate for %s: %d %r" % (self.name, done.returncode, done.stderr))
        root = ElementTree.parse(self.config_path).getroot()
        self.device_id = root.find("device").get("id")
        self.api_key = root.find("gui/apikey").text
        check(self.device_id and self.api_key, "no device id or API key in %s" % self.config_path)

    def introduce(self, peer):
        """Writes the configuration: this device and the peer, each at its 127.0.0.1 port, and the notes
        folder shared between them."""
        self.peer = peer
        tree = ElementTree.parse(self.config_path)
        root = tree.getroot()
        gui = root.find("gui")
        gui.find("address").text = "127.0.0.1:%d" % self.gui_port
        options = root.find("options")
        for element in options.findall("listenAddress"):
            options.remove(element)
        listen = ElementTree.SubElement(options, "listenAddress")
        listen.text = "tcp://127.0.0.1:%d" % self.sync_port
        for name, value in (("globalAnnounceEnabled", "false"), ("localAnnounceEnabled", "false"),
                            ("relaysEnabled", "false"), ("natEnabled", "false"), ("urAccepted", "-1"),
                            ("urSeen", "3"), ("crashReportingEnabled", "false"), ("autoUpgradeIntervalH", "0"),
                            ("startBrowser", "false"), ("announceLANAddresses", "false"),
                            # A busy test machine must not starve the sync engine of the whole run.
                            ("setLowPriority", "false"),
                            # A restarted peer is dialled again soon, not a minute later.
                            ("reconnectionIntervalS", "2")):
            _set(options, name, value)
        defaults = root.find("defaults")
        peer_device = _copy(defaults.find("device"))
        peer_device.set("id", peer.device_id)
        peer_device.set("name", peer.name)
        peer_device.find("address").text = "tcp://127.0.0.1:%d" % peer.sync_port
        root.insert(list(root).index(gui), peer_device)
        folder = _copy(defaults.find("folder"))
        folder.set("id", FOLDER_ID)
        folder.set("label", "notes")
        folder.set("path", self.machine.notes)
        folder.set("fsWatcherEnabled", "true")
        folder.set("fsWatcherDelayS", "1")
        folder.set("rescanIntervalS", "10")
        for element in folder.findall("device"):
            folder.remove(element)
        for device_id in (self.device_id, peer.device_id):
            member = ElementTree.Element("device", {"id": device_id, "introducedBy": ""})
            ElementTree.SubElement(member, "encryptionPassword")
            folder.insert(1, member)
        root.insert(0, folder)
        tree.write(self.config_path)

    def _env(self):
        env = dict(os.environ)
        env.update(SYNCTHING_ENV)
        return env

    # ---- the process ----------------------------------------------------------------------------------
    def start(self, timeout=90):
        """Starts it on the existing notes folder and waits until its REST API answers."""
        check(os.path.isdir(self.machine.notes), "the notes folder of %s does not exist yet" % self.name)
        # Syncthing refuses a folder without its marker; a user's first setup creates it the same way.
        os.makedirs(os.path.join(self.machine.notes, ".stfolder"), exist_ok=True)
        self.starts += 1
        self._last_event = 0  # a new process numbers its events from 1 again
        self._log = open(self.log_path, "ab")
        self.popen = subprocess.Popen([syncthing_program(), "serve", "--home=" + self.home, "--no-browser",
                                       "--no-restart", "--no-upgrade", "--logflags=3"], env=self._env(),
                                      stdin=subprocess.DEVNULL, stdout=self._log, stderr=subprocess.STDOUT)
        up = wait_for(lambda: self.popen.poll() is not None or self._answers(), timeout, step=0.2)
        check(up and self.popen.poll() is None, "syncthing of %s did not come up within %ds:\n%s"
              % (self.name, timeout, self.log_tail()))

    def _answers(self):
        try:
            return self.rest("/rest/system/ping", timeout=2).get("ping") == "pong"
        except (OSError, ValueError):
            return False

    def stop(self, timeout=30):
        """Ends it through its API, as its own shutdown; kills it when that does not end it in time."""
        if self.popen is None:
            return
        if self.popen.poll() is None:
            try:
                self.rest("/rest/system/shutdown", method="POST", timeout=5)
            except (OSError, ValueError):
                pass
            try:
                self.popen.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                self.popen.kill()
                self.popen.wait(timeout=30)
        self.popen = None
        if self._log:
            self._log.close()
            self._log = None

    def alive(self):
        return self.popen is not None and self.popen.poll() is None

    def log_tail(self, lines=30):
        try:
            with open(self.log_path, "rb") as f:
                return "\n".join(f.read().decode("utf-8", "replace").splitlines()[-lines:])
        except OSError:
            return "(no log)"

    # ---- its REST API ---------------------------------------------------------------------------------
    def rest(self, path, method="GET", timeout=10):
        request = urllib.request.Request("http://127.0.0.1:%d%s" % (self.gui_port, path), method=method,
                                         headers={"X-API-Key": self.api_key})
        if method == "POST":
            request.data = b""
        with urllib.request.urlopen(request, timeout=timeout) as answer:
            body = answer.read()
        return json.loads(body) if body.strip() else {}

    def connected(self):
        try:
            connections = self.rest("/rest/system/connections")["connections"]
        except (OSError, ValueError, KeyError):
            return False
        return connections.get(self.peer.device_id, {}).get("connected", False)

    def idle_and_complete(self):
        """Nothing to scan or pull here, and the peer has all of this side's files."""
        try:
            status = self.rest("/rest/db/status?folder=" + FOLDER_ID)
            completion = self.rest("/rest/db/completion?folder=%s&device=%s" % (FOLDER_ID, self.peer.device_id))
        except (OSError, ValueError):
            return False
        return (status.get("state") == "idle" and status.get("needTotalItems") == 0
                and completion.get("completion") == 100 and completion.get("needItems", 0) == 0)

    def describe(self):
        """Its folder's state, what it still needs, and its pull errors: for a failure's message."""
        try:
            status = self.rest("/rest/db/status?folder=" + FOLDER_ID)
            completion = self.rest("/rest/db/completion?folder=%s&device=%s" % (FOLDER_ID, self.peer.device_id))
            errors = self.rest("/rest/folder/errors?folder=" + FOLDER_ID).get("errors")
            need = self.rest("/rest/db/need?folder=" + FOLDER_ID)
        except (OSError, ValueError) as error:
            return "%s: REST API unreadable (%s)" % (self.name, error)
        needed = [f.get("name") for part in ("progress", "queued", "rest") for f in need.get(part) or []]
        return "%s: state %s, needs %r, peer %.0f%% complete, errors %r" % (
            self.name, status.get("state"), needed, completion.get("completion", -1), errors)

    def pulled_items(self):
        """Names of every item this side has taken from the peer since it started (its ItemFinished events).
        Read as the events come, so that the API's bounded buffer never drops one unseen; None when the
        events cannot be read or some were dropped all the same."""
        try:
            events = self.rest("/rest/events?since=%d&timeout=0" % self._last_event, timeout=20)
        except (OSError, ValueError):
            return None
        for event in events or []:
            if event["id"] != self._last_event + 1:
                self._events_lost = True
            self._last_event = event["id"]
            if event["type"] == "ItemFinished":
                self._pulled.append(event["data"]["item"])
        return None if self._events_lost else list(self._pulled)


def _copy(element):
    return ElementTree.fromstring(ElementTree.tostring(element))


def wait_connected(a, b, timeout=60):
    started = time.monotonic()
    ok = wait_for(lambda: a.connected() and b.connected(), timeout, step=0.25)
    check(ok, "the two Syncthings did not connect within %ds:\n--- %s\n%s\n--- %s\n%s"
          % (timeout, a.name, a.log_tail(), b.name, b.log_tail()))
    return time.monotonic() - started
