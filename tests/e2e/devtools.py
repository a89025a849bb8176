"""Reads the real program's page from outside, over the browser's DevTools port.

The program talks to its browser over a private pipe only. A test opens a port of its own beside it through
WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS ("--remote-debugging-port=0", as WebView2 itself takes it); the browser
then writes the port it chose into DevToolsActivePort in its profile folder. This client speaks just enough
of the WebSocket protocol (RFC 6455: masked client frames, one text message per command) to evaluate
expressions in the manager's page; it never sends input, which goes through the X server as a user's does.
"""
import base64
import json
import os
import socket
import struct
import time
import urllib.request

DEBUGGING_SWITCH = "--remote-debugging-port=0"
PAGE_URL = "https://app.local/index.html"


class DevToolsError(Exception):
    pass


def find_active_port(folder):
    """The port a browser whose profile lies anywhere below folder listens on, or None."""
    for root, dirs, files in os.walk(folder):
        if "DevToolsActivePort" in files:
            try:
                with open(os.path.join(root, "DevToolsActivePort")) as f:
                    first = f.readline().strip()
            except OSError:
                continue
            if first.isdigit():
                return int(first)
        # A browser profile holds thousands of files in caches that never hold the port file.
        dirs[:] = [d for d in dirs if d not in ("Cache", "Code Cache", "GPUCache", "Service Worker")]
    return None


def page_target(port, url=PAGE_URL):
    """The WebSocket address of the page target showing url, or None while there is none."""
    try:
        with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port, timeout=5) as answer:
            targets = json.loads(answer.read().decode())
    except (OSError, ValueError):
        return None
    for target in targets:
        if target.get("type") == "page" and target.get("url", "").startswith(url):
            return target.get("webSocketDebuggerUrl")
    return None


class PageSession:
    """One WebSocket connection to a page target; calls are answered in order, events are dropped."""

    def __init__(self, ws_url, timeout=30):
        rest = ws_url.split("://", 1)[1]
        address, path = rest.split("/", 1)
        host, port = address.rsplit(":", 1)
        self.timeout = timeout
        self.sock = socket.create_connection((host, int(port)), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        # No Origin header: the browser refuses WebSocket clients that send one it was not told to allow.
        request = ("GET /%s HTTP/1.1\r\nHost: %s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n" % (path, address, key))
        self.sock.sendall(request.encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise DevToolsError("the DevTools port closed during the handshake")
            head += chunk
        head, self.pending = head.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise DevToolsError("DevTools handshake refused: %r" % head[:200])
        self.next_id = 0

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _exactly(self, count):
        while len(self.pending) < count:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise DevToolsError("the DevTools connection closed")
            self.pending += chunk
        data, self.pending = self.pending[:count], self.pending[count:]
        return data

    def _send_text(self, text):
        payload = text.encode()
        mask = os.urandom(4)
        size = len(payload)
        if size < 126:
            header = struct.pack("!BB", 0x81, 0x80 | size)
        elif size < 65536:
            header = struct.pack("!BBH", 0x81, 0x80 | 126, size)
        else:
            header = struct.pack("!BBQ", 0x81, 0x80 | 127, size)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(header + mask + masked)

    def _receive_message(self):
        parts = []
        while True:
            first, second = self._exactly(2)
            size = second & 0x7F
            if size == 126:
                size = struct.unpack("!H", self._exactly(2))[0]
            elif size == 127:
                size = struct.unpack("!Q", self._exactly(8))[0]
            mask = self._exactly(4) if second & 0x80 else None
            payload = self._exactly(size)
            if mask:
                payload = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
            opcode = first & 0x0F
            if opcode == 0x8:
                raise DevToolsError("the browser closed the DevTools connection")
            if opcode in (0x9, 0xA):  # ping and pong carry nothing for us
                continue
            parts.append(payload)
            if first & 0x80:
                return b"".join(parts).decode("utf-8", "replace")

    def call(self, method, params=None):
        self.next_id += 1
        wanted = self.next_id
        self._send_text(json.dumps({"id": wanted, "method": method, "params": params or {}}))
        end = time.monotonic() + self.timeout
        while time.monotonic() < end:
            message = json.loads(self._receive_message())
            if message.get("id") != wanted:
                continue
            if "error" in message:
                raise DevToolsError("%s: %s" % (method, message["error"]))
            return message.get("result", {})
        raise DevToolsError("%s was not answered within %d s" % (method, self.timeout))

    def evaluate(self, expression):
        """The value of a page expression (JSON-serialisable), or DevToolsError when it throws."""
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            raise DevToolsError("page expression failed: %s" % result["exceptionDetails"].get("text"))
        return result.get("result", {}).get("value")


def open_page(profile_root, timeout):
    """A session on the manager's page of the browser whose profile lies below profile_root, once its
    port and page are there (None after timeout seconds)."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        port = find_active_port(profile_root)
        target = page_target(port) if port else None
        if target:
            try:
                return PageSession(target)
            except (OSError, DevToolsError):
                pass
        time.sleep(0.5)
    return None
