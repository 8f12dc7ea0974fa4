"""The page plays the host from a browser: a native hostplayer serves the
page and takes its call, a headless chromium runs it.  The page shows the
title, takes the ship's design and the dialling from its keys, calls the
host over its WebSocket and takes the galaxy; a torpedo fired in the page
reaches the host, and the host's record of the run, played again, ends
with the two ships in the game.

Exits 77 (skipped) when the browser, its protocol's library, the page
(built only where emscripten is installed) or a host that serves it is
missing."""
import argparse
import asyncio
import json
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77
LONG = 240   # seconds that no step of a working run comes near, on a loaded machine


def skip(why):
    print("skipped: " + why)
    sys.exit(SKIP)


try:
    import websockets  # noqa: F401 (the browser's protocol goes over it)
except ImportError:
    skip("python3-websockets is not installed (sh tools/install-deps.sh --test)")
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devtools import browser, findchromium  # noqa: E402


def freeport():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(port):
    """Whether something listens on the port, read from the system's table
    of sockets (without calling it: a call would be a caller)."""
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                next(f)
                for row in f:
                    local, state = row.split()[1], row.split()[3]
                    if state == "0A" and int(local.rsplit(":", 1)[1], 16) == port:
                        return True
        except FileNotFoundError:
            pass
    return False


async def until(what, check, host=None, seconds=LONG):
    """Waits for check() to come true (it may be a coroutine), looking again
    every tenth of a second."""
    end = time.monotonic() + seconds
    while True:
        got = check()
        if asyncio.iscoroutine(got):
            got = await got
        if got:
            return got
        if host is not None and host.poll() is not None:
            raise AssertionError("the host ended (status %s) while waiting for %s" % (host.returncode, what))
        if time.monotonic() > end:
            raise AssertionError("no sign of %s in %d s" % (what, seconds))
        await asyncio.sleep(0.1)


def linetraffic(vxline, recording):
    """The host's line as its recording tells it so far (flushed every second)."""
    r = subprocess.run([vxline, recording], capture_output=True, text=True)
    return r.stdout if r.returncode == 0 else ""


# The title, then a ship: race 4, warp 5, 10 torpedoes, phaser 10, no joystick.
DESIGN = [("Enter", "Enter", 0), "4", ("Enter", "Enter", 0), "5", ("Enter", "Enter", 0), "10",
          ("Enter", "Enter", 0), "10", ("Enter", "Enter", 0), "n"]
HOSTDESIGN = 'Enter "4" Enter "5" Enter "10" Enter "10" Enter n\n'


async def play(args, dir):
    webport, lineport = freeport(), freeport()
    hostdir = os.path.join(dir, "host")
    os.makedirs(hostdir)
    # The host answers on its modem and waits in the game; its last key
    # lies far beyond the test, which ends it itself.
    with open(os.path.join(hostdir, "keys.txt"), "w") as f:
        f.write(HOSTDESIGN + 'C-d "1" Enter "9600" Enter\n@100000 Esc Esc\n')
    out = open(os.path.join(hostdir, "out.txt"), "w")
    host = subprocess.Popen([args.hostplayer, "--headless", "--seed", "7", "--keys", "keys.txt", "--record", "host.rec",
                             "--listen", "127.0.0.1:%d" % lineport, "--web", "127.0.0.1:%d" % webport,
                             "--web-dir", args.page], cwd=hostdir, stdout=out, stderr=subprocess.STDOUT)
    recording = os.path.join(hostdir, "host.rec")
    try:
        await until("the host serving the page", lambda: listening(webport), host)
        async with browser() as b:
            await b.open("http://127.0.0.1:%d/" % webport)

            async def screen():
                return await b.evaluate("typeof Module === 'undefined' ? '' : Module.vxscreentext()") or ""

            async def title():
                return await b.evaluate("document.title")

            try:
                await until("the title on the page", lambda: text_has(screen, "Press <RETURN> to Start"))
                for k in DESIGN:
                    if isinstance(k, tuple):
                        await b.press(*k)
                    else:
                        await b.type(k)
                await b.press("KeyD", "d", 2)   # Ctrl-D: call the host
                await b.type("1")
                await b.press("Enter", "Enter")
                await b.type("9600")
                await b.press("Enter", "Enter")
                await until("the page asking for a number", lambda: text_has(screen, "Number to dial?"))
                await b.type("127.0.0.1:%d" % webport)
                await b.press("Enter", "Enter")
                await until("the page's call connected",
                            lambda: text_has(title, "connected to 127.0.0.1:%d" % webport), host)
                await until("the galaxy arriving at the page", lambda: text_has(screen, "Downloading the Universe!"),
                            host)
                # The user's ship is in the game once the host has heard of it.
                await until("the page's ship at the host",
                            lambda: re.search(r"<-\s+#\d+\s+NEWPLAYER", linetraffic(args.vxline, recording)), host)

                # Keypad * launches a torpedo; a key pressed before the ship
                # flies is not one, so it is pressed again until the host
                # has seen a torpedo come.
                async def launched():
                    await b.press("NumpadMultiply", "*")
                    await until("a torpedo from the page at the host",
                                lambda: re.search(r"<-\s+#\d+\s+LAUNCH", linetraffic(args.vxline, recording)),
                                host, seconds=3)

                end = time.monotonic() + LONG
                while True:
                    try:
                        await launched()
                        break
                    except AssertionError:
                        if host.poll() is not None or time.monotonic() > end:
                            raise
            except BaseException:
                print("the page's screen:\n" + (await screen()))
                print("the page's title: " + (await title()))
                print("the page's console:\n" + "\n".join(b.console))
                raise
    finally:
        if host.poll() is None:
            host.send_signal(signal.SIGKILL)
        host.wait()
        out.close()
        with open(os.path.join(hostdir, "out.txt")) as f:
            print("the host said:\n" + f.read())

    # The host's run played again from its record ends with the state it had.
    replay = subprocess.run([args.hostplayer, "--replay", "host.rec", "--clock=fast", "--headless",
                             "--dump-state", "replay.json"], cwd=hostdir, capture_output=True, text=True,
                            timeout=LONG)
    assert replay.returncode == 0, replay.stdout + replay.stderr
    with open(os.path.join(hostdir, "replay.json")) as f:
        state = json.load(f)
    assert state["connected"] == 1, state["connected"]
    assert state["playercnt"] == 2, state["playercnt"]
    assert [s["id"] for s in state["ships"]] == [0x30, 0x31], [s["id"] for s in state["ships"]]


async def text_has(get, text):
    return text in await get()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--hostplayer", required=True)
    p.add_argument("--vxline", required=True)
    p.add_argument("--page", required=True, help="the page's folder (index.html, userplayer.js, userplayer.wasm)")
    args = p.parse_args()
    args.hostplayer, args.vxline, args.page = (os.path.abspath(a) for a in (args.hostplayer, args.vxline, args.page))
    if not findchromium():
        skip("chromium is not installed (sh tools/install-deps.sh --test)")
    if not os.path.exists(os.path.join(args.page, "userplayer.wasm")):
        skip("the page is not built: emscripten is not installed (sh tools/install-deps.sh --web)")
    usage = subprocess.run([args.hostplayer, "--help"], capture_output=True, text=True).stdout
    if "--web-dir" not in usage:
        skip("this hostplayer serves no page (it has no --web)")
    with tempfile.TemporaryDirectory(prefix="vx-page-") as dir:
        asyncio.run(play(args, dir))
    print("the page played the host")


if __name__ == "__main__":
    main()
