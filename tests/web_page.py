#!/usr/bin/env python3
"""Drives headless Chromium over its DevTools protocol, in real time, against the web view.

  web_page.py check BASE_URL      the tables fill; a host reported after the page opened
                                  appears; a hostile device name stays text; a host's usage
                                  chart shows its traffic, and the value under the pointer
  web_page.py ready BASE_URL      prints how long the page took to fill its tables
  web_page.py screenshot URL FILE [WIDTH HEIGHT]

Only the standard library: a small WebSocket client is enough for the protocol's messages.
Bounds are for failures; the checks wait for what the page shows.
"""
import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request


class DevTools:
    def __init__(self, ws_url):
        rest = ws_url[len("ws://"):]
        hostport, path = rest.split("/", 1)
        host, port = hostport.split(":")
        self.sock = socket.create_connection((host, int(port)), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(
            (f"GET /{path} HTTP/1.1\r\nHost: {hostport}\r\nUpgrade: websocket\r\n"
             f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
             "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        answer = b""
        while b"\r\n\r\n" not in answer:
            answer += self.sock.recv(4096)
        head, self.buffer = answer.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise RuntimeError("no WebSocket: " + head.decode(errors="replace"))
        self.next_id = 0

    def _read(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise RuntimeError("DevTools connection closed")
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def _frame(self):
        first, second = self._read(2)
        length = second & 0x7F
        if length == 126:
            length = struct.unpack(">H", self._read(2))[0]
        elif length == 127:
            length = struct.unpack(">Q", self._read(8))[0]
        return first & 0x80, self._read(length)

    def _message(self):
        parts = []
        while True:
            fin, payload = self._frame()
            parts.append(payload)
            if fin:
                return json.loads(b"".join(parts))

    def call(self, method, **params):
        self.next_id += 1
        data = json.dumps({"id": self.next_id, "method": method, "params": params}).encode()
        mask = os.urandom(4)
        n = len(data)
        header = bytes([0x81])
        if n < 126:
            header += bytes([0x80 | n])
        elif n < 65536:
            header += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", n)
        self.sock.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))
        while True:
            message = self._message()
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        return result.get("result", {}).get("value")

    def wait_for(self, expression, seconds, what):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if self.evaluate(expression):
                return
            time.sleep(0.02)
        raise AssertionError(f"the page never showed {what}")


class Browser:
    def __enter__(self):
        self.profile = tempfile.mkdtemp()
        self.process = subprocess.Popen(
            ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--remote-debugging-port=0", f"--user-data-dir={self.profile}",
             "--window-size=1280,1600", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        end = time.monotonic() + 60
        while not (os.path.exists(port_file) and open(port_file).read().count("\n") >= 1):
            if time.monotonic() > end or self.process.poll() is not None:
                raise RuntimeError("chromium did not open its DevTools port")
            time.sleep(0.05)
        port = open(port_file).read().split("\n")[0]
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list"))
        page = next(t for t in targets if t["type"] == "page")
        self.tools = DevTools(page["webSocketDebuggerUrl"])
        self.tools.call("Page.enable")
        return self.tools

    def __exit__(self, *exc):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        shutil.rmtree(self.profile, ignore_errors=True)


def open_page(tools, url):
    tools.call("Page.navigate", url=url)
    tools.wait_for("document.body && document.body.dataset.ready === '1'", 30, "its tables filled")


def station(text):
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.sendto(text.encode(), ("127.0.0.1", 2056))


def flow(src, dst, nbytes):
    """One NetFlow v5 record, as a router sends it."""
    header = struct.pack(">HHIIIIBBH", 5, 1, 1000, 1700000000, 0, 1, 0, 0, 0)
    record = struct.pack(">4s4s4sHHIIIIHHBBBBHHBBH", socket.inet_aton(src), socket.inet_aton(dst),
                         bytes(4), 0, 0, 1, nbytes, 0, 0, 1, 2, 0, 0, 6, 0, 0, 0, 0, 0, 0)
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.sendto(header + record, ("127.0.0.1", 2055))


def host_shown(address):
    return ("[...document.querySelectorAll('#hostTable td.online')]"
            f".some(td => td.textContent === '{address}')")


def check(base):
    with Browser() as tools:
        open_page(tools, base + "/")
        tools.wait_for(host_shown("10.0.0.7"), 10, "the first host")
        start = time.monotonic()
        station("x 10.0.0.8 y z 00:11:22:33:44:66 w eth1")
        tools.wait_for(host_shown("10.0.0.8"), 30, "the host reported after it opened")
        print(f"chromium: a host reported after the page opened appeared after "
              f"{(time.monotonic() - start) * 1000:.0f} ms")
        nic = tools.evaluate("document.querySelector('#hostTable').innerText")
        assert "<img/src=x/onerror=alert(1)>" in nic, "the hostile name is not shown as text"
        assert tools.evaluate("document.querySelectorAll('img').length") == 0, \
            "the hostile name became markup"
        assert tools.evaluate("window.__tarvik_hacked === undefined"), "a script ran"
        assert "AA:BB:CC:DD:EE:FF" in tools.evaluate("document.querySelector('#clientTable').innerText")
        print("chromium: tables filled, later host shown, hostile name stayed text")
        # The usage chart of a host with traffic: bars on a scale, the value under the pointer.
        flow("10.0.0.7", "8.8.8.8", 5000)
        open_page(tools, base + "/?chart#host=10.0.0.7")  # a new page, not a new hash
        tools.wait_for("(document.getElementById('usageChart').usage || {spans: []})"
                       ".spans.some(s => s.up_bytes === 5000)", 30, "the usage chart with the flow")
        tools.evaluate("""(() => {
            const canvas = document.getElementById('usageChart'), u = canvas.usage;
            const i = u.spans.findIndex(s => s.up_bytes === 5000);
            const box = canvas.getBoundingClientRect(), scale = box.width / canvas.width;
            canvas.dispatchEvent(new MouseEvent('mousemove', {
                clientX: box.left + (u.left + (i + 0.5) * u.slot) * scale, clientY: box.top + 50}));
        })()""")
        hover = tools.evaluate("document.getElementById('usageHover').textContent")
        assert "up 4.9 kB" in hover, f"the value under the pointer: {hover!r}"
        period = tools.evaluate("document.getElementById('usagePeriod').textContent")
        assert "This period" in period, f"the period's totals: {period!r}"
        print(f"chromium: usage chart drawn, under the pointer: {hover}")
        # What it talks to, beside its history; the private MAC of the client is marked.
        tools.wait_for("document.getElementById('topRemotes').innerText.includes('8.8.8.8')",
                       30, "the host's top remotes")
        assert "4.9 kB" in tools.evaluate("document.getElementById('topRemotes').innerText")
        assert tools.evaluate("document.querySelector('#clientTable td.private') !== null"), \
            "the private MAC is not marked"
        print("chromium: top remotes listed, private MAC marked")


def ready(base):
    with Browser() as tools:
        open_page(tools, base + "/#all")
        filled = tools.evaluate("Number(document.body.dataset.readyMs)")
        rows = tools.evaluate("document.querySelectorAll('#hostTable tbody tr').length")
        print(f"chromium: page ready (tables filled) {filled:.0f} ms after navigation, {rows} host rows")


def screenshot(url, path, width=1280, height=1600):
    with Browser() as tools:
        tools.call("Emulation.setDeviceMetricsOverride", width=int(width), height=int(height),
                   deviceScaleFactor=1, mobile=False)
        open_page(tools, url)
        time.sleep(1.5)  # one more refresh, so that the charts are drawn with data
        shot = tools.call("Page.captureScreenshot", format="png")
        with open(path, "wb") as out:
            out.write(base64.b64decode(shot["data"]))
        print(f"saved {path}")


if __name__ == "__main__":
    command, address = sys.argv[1], sys.argv[2]
    {"check": lambda: check(address.rstrip("/")), "ready": lambda: ready(address.rstrip("/")),
     "screenshot": lambda: screenshot(address, *sys.argv[3:])}[command]()
