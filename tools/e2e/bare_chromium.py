#!/usr/bin/env python3
"""Bare Chromium yardsticks driven over the DevTools pipe, with the switches the web view layer starts its
browser with (src/webview/logic/browser_command.cpp) and its PNG screencast. Never run by the tests.

    python3 bare_chromium.py first-frame PAGE_FILE WIDTH HEIGHT [PROFILE]
        process start -> the first screencast frame after the page file's load, in ms; on the user data
        folder PROFILE, kept for the next start, when given (a warm start, as the program's own)
    python3 bare_chromium.py change ROUNDS WIDTH HEIGHT
        the web view benchmark's page; a change of its background -> the arrival of the next screencast
        frame, one figure per round in ms

Prints one JSON object on stdout.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

BROWSER = os.environ.get("DJ_CHROMIUM", "/usr/bin/chromium")

# The layer's own switches, but for the user data folder and the page it starts on.
SWITCHES = [
    "--headless", "--remote-debugging-pipe", "--no-first-run", "--no-default-browser-check",
    "--disable-background-networking", "--disable-component-update", "--disable-sync", "--disable-default-apps",
    "--disable-extensions", "--disable-client-side-phishing-detection", "--disable-domain-reliability",
    "--disable-breakpad", "--disable-crash-reporter", "--metrics-recording-only", "--password-store=basic",
    "--disable-features=Translate,OptimizationHints,MediaRouter,DialMediaRouteProvider,"
    "AutofillServerCommunication,CertificateTransparencyComponentUpdater,InterestFeedContentSuggestions",
    "--disable-renderer-backgrounding", "--disable-background-timer-throttling",
    "--disable-backgrounding-occluded-windows", "--force-color-profile=srgb",
    "--host-resolver-rules=MAP * ~NOTFOUND", "--proxy-server=socks5://127.0.0.1:9",
    "--proxy-bypass-list=<-loopback>", "--force-webrtc-ip-handling-policy=disable_non_proxied_udp",
    "--webrtc-ip-handling-policy=disable_non_proxied_udp",
]

# The web view benchmark's page (tools/webview_bench).
CHANGE_PAGE = ("<!doctype html><html><head><style>html,body{margin:0;height:100%;background:#102030}"
               "p{color:#fff;font:16px sans-serif;padding:20px}</style></head>"
               "<body><p>Deskjotter web view benchmark</p></body></html>")


class Pipe:
    """The browser's end of --remote-debugging-pipe: NUL-ended JSON messages on fds 3 (in) and 4 (out)."""

    def __init__(self, width, height, profile=None):
        self.keep = profile is not None
        self.profile = profile or tempfile.mkdtemp(prefix="dj-bare-chromium-")
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        os.set_inheritable(to_browser_r, True)
        os.set_inheritable(from_browser_w, True)
        extra = ["--no-sandbox"] if os.getuid() == 0 else []

        def child_fds():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.started = time.monotonic()
        self.process = subprocess.Popen(
            [BROWSER, *SWITCHES, *extra, "--user-data-dir=" + self.profile,
             "--window-size=%d,%d" % (width, height), "about:blank"],
            preexec_fn=child_fds, pass_fds=(3, 4), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.session = None
        self.events = []

    def send(self, method, params=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        return self.next_id

    def read(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise RuntimeError("the browser closed its pipe")
            self.buffer += chunk
        text, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(text)

    def call(self, method, params=None):
        wanted = self.send(method, params)
        while True:
            message = self.read()
            if message.get("id") == wanted:
                return message.get("result", {})
            if "method" in message:
                self.events.append(message)

    def event(self, method):
        for i, message in enumerate(self.events):
            if message.get("method") == method:
                return self.events.pop(i)
        while True:
            message = self.read()
            if message.get("method") == method:
                return message
            if "method" in message:
                self.events.append(message)

    def attach_page(self):
        targets = self.call("Target.getTargets")["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.call("Target.attachToTarget", {"targetId": page["targetId"], "flatten": True})[
            "sessionId"]
        self.call("Page.enable")

    def screencast(self, width, height):
        self.call("Page.startScreencast", {"format": "png", "maxWidth": width, "maxHeight": height})

    def frame(self):
        """Waits for the next frame and acknowledges it, as the layer does; returns its arrival time."""
        message = self.event("Page.screencastFrame")
        arrived = time.monotonic()
        self.send("Page.screencastFrameAck", {"sessionId": message["params"]["sessionId"]})
        return arrived

    def close(self):
        self.session = None
        try:
            self.send("Browser.close")
            self.process.wait(10)
        except Exception:  # noqa: BLE001 -- a browser that will not end is ended hard below
            pass
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)
        if not self.keep:
            shutil.rmtree(self.profile, ignore_errors=True)


def first_frame(page_file, width, height, profile):
    pipe = Pipe(width, height, profile)
    try:
        pipe.attach_page()
        pipe.screencast(width, height)
        pipe.call("Page.navigate", {"url": "file://" + os.path.abspath(page_file)})
        pipe.event("Page.loadEventFired")
        pipe.events = [e for e in pipe.events if e.get("method") != "Page.screencastFrame"]
        return {"firstFrameMs": (pipe.frame() - pipe.started) * 1000.0}
    finally:
        pipe.close()


def changes(rounds, width, height):
    pipe = Pipe(width, height)
    delays = []
    try:
        pipe.attach_page()
        pipe.call("Page.navigate", {"url": "data:text/html;charset=utf-8," + CHANGE_PAGE})
        pipe.event("Page.loadEventFired")
        pipe.screencast(width, height)
        pipe.frame()
        for i in range(rounds):
            colour = "#%02x%02x%02x" % ((11 + i * 7) & 0xFF, (40 + i * 3) & 0xFF, (200 - i) & 0xFF)
            # Let the previous frame settle, and start each change at another point of the browser's
            # 60 Hz frame clock, with the web view benchmark's steps (SettleStepMs).
            time.sleep(0.03 + (i * 37 % 85) / 5.0 / 1000.0)
            pipe.events = [e for e in pipe.events if e.get("method") != "Page.screencastFrame"]
            start = time.monotonic()
            pipe.send("Runtime.evaluate", {"expression": "document.body.style.background='%s'" % colour})
            delays.append((pipe.frame() - start) * 1000.0)
        return {"changeMs": delays}
    finally:
        pipe.close()


def main():
    mode = sys.argv[1]
    if mode == "first-frame":
        result = first_frame(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]),
                             sys.argv[5] if len(sys.argv) > 5 else None)
    elif mode == "change":
        result = changes(int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]))
    else:
        sys.exit("unknown mode " + mode)
    print(json.dumps(result))


if __name__ == "__main__":
    main()
