"""A headless chromium driven through its DevTools protocol: open a page,
run script in it, press keys at it."""
import asyncio
import itertools
import json
import os
import shutil
import subprocess
import tempfile
import urllib.request

import websockets

FROZEN = 60   # seconds without an answer from the page


def findchromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


# The US keyboard's characters as the page's key events name them:
# (code, key, shifted).
def keyof(ch):
    if ch.isalpha():
        return "Key" + ch.upper(), ch, ch.isupper()
    if ch.isdigit():
        return "Digit" + ch, ch, False
    plain = {".": "Period", ",": "Comma", "-": "Minus", "=": "Equal", ";": "Semicolon", "/": "Slash", " ": "Space",
             "'": "Quote", "[": "BracketLeft", "]": "BracketRight", "\\": "Backslash", "`": "Backquote"}
    shifted = {":": "Semicolon", "_": "Minus", "+": "Equal", "?": "Slash", "<": "Comma", ">": "Period",
               '"': "Quote", "!": "Digit1", "@": "Digit2", "#": "Digit3", "$": "Digit4", "%": "Digit5",
               "^": "Digit6", "&": "Digit7", "*": "Digit8", "(": "Digit9", ")": "Digit0"}
    if ch in plain:
        return plain[ch], ch, False
    if ch in shifted:
        return shifted[ch], ch, True
    raise ValueError("no key types %r" % ch)


class browser:
    """chromium --headless with one page; use as `async with browser() as b`."""

    def __init__(self):
        self.proc = None
        self.home = None
        self.ws = None
        self.ids = itertools.count(1)
        self.waiting = {}
        self.console = []
        self.reader = None

    async def __aenter__(self):
        self.home = tempfile.mkdtemp(prefix="vx-chromium-")
        self.proc = subprocess.Popen(
            [findchromium(), "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--no-default-browser-check", "--remote-debugging-port=0", "--remote-allow-origins=*",
             "--autoplay-policy=no-user-gesture-required", "--user-data-dir=" + self.home, "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        # Chromium says where its protocol listens once it does.
        port = None
        loop = asyncio.get_running_loop()
        while port is None:
            line = await loop.run_in_executor(None, self.proc.stderr.readline)
            if not line:
                raise RuntimeError("chromium ended before it listened")
            if line.startswith("DevTools listening on ws://"):
                port = int(line.split("ws://", 1)[1].split("/", 1)[0].rsplit(":", 1)[1])
        loop.run_in_executor(None, self.proc.stderr.read)   # keeps its pipe from filling
        with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port) as r:
            pages = [t for t in json.load(r) if t["type"] == "page"]
        self.ws = await websockets.connect(pages[0]["webSocketDebuggerUrl"], max_size=None)
        self.reader = asyncio.create_task(self.read())
        await self.call("Runtime.enable")
        await self.call("Page.enable")
        return self

    async def __aexit__(self, *exc):
        if self.reader:
            self.reader.cancel()
        if self.ws:
            await self.ws.close()
        if self.proc:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.home, ignore_errors=True)

    async def read(self):
        async for message in self.ws:
            m = json.loads(message)
            if "id" in m and m["id"] in self.waiting:
                self.waiting.pop(m["id"]).set_result(m)
            elif m.get("method") == "Runtime.consoleAPICalled":
                self.console.append(" ".join(str(a.get("value", a.get("description", ""))) for a in m["params"]["args"]))
            elif m.get("method") == "Runtime.exceptionThrown":
                self.console.append("exception: " + json.dumps(m["params"]["exceptionDetails"])[:2000])

    async def call(self, method, **params):
        i = next(self.ids)
        answer = asyncio.get_running_loop().create_future()
        self.waiting[i] = answer
        await self.ws.send(json.dumps({"id": i, "method": method, "params": params}))
        # A page whose program never gives it a turn answers nothing: that
        # is a page frozen, not one still to answer.
        try:
            m = await asyncio.wait_for(answer, FROZEN)
        except asyncio.TimeoutError:
            raise AssertionError("the page answered no %s in %d s: it is frozen" % (method, FROZEN)) from None
        if "error" in m:
            raise RuntimeError("%s: %s" % (method, m["error"]))
        return m["result"]

    async def open(self, url):
        await self.call("Page.navigate", url=url)

    async def evaluate(self, script):
        r = await self.call("Runtime.evaluate", expression=script, returnByValue=True)
        if "exceptionDetails" in r:
            raise RuntimeError("%s: %s" % (script, r["exceptionDetails"]))
        return r["result"].get("value")

    async def press(self, code, key, modifiers=0):
        """One key down and up: modifiers 1 Alt, 2 Ctrl, 8 Shift (the protocol's bits)."""
        for kind in ("rawKeyDown", "keyUp"):
            await self.call("Input.dispatchKeyEvent", type=kind, code=code, key=key, modifiers=modifiers)

    async def type(self, text):
        for ch in text:
            code, key, shift = keyof(ch)
            await self.press(code, key, 8 if shift else 0)
