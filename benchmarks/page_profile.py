"""A profile of the page against the native program: a robot of level 2
plays the user's side for SECONDS against a native hostplayer --web, once
in the page (headless chromium) and once as the native userplayer
(headless), and the figures of each are printed: the processor's time for
the program in that stretch, the game's frames and ticks, and the time per
frame.  In the page the time is the page's main thread (the DevTools
protocol's TaskDuration, the program and its drawing into the canvas, and
ScriptDuration, the program alone); natively the process's user and system
time.

usage: page_profile.py HOSTPLAYER USERPLAYER PAGEDIR [SECONDS]"""
import asyncio
import json
import os
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "page"))
from devtools import browser  # noqa: E402

HOSTKEYS = 'Enter "4" Enter "5" Enter "10" Enter "10" Enter n\nC-d "1" Enter "9600" Enter\n@1000000 Esc Esc\n'
SETTLE = 20   # seconds for the call and the galaxy before the stretch measured


def freeport():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def host(hostplayer, dir, webport, lineport, page):
    os.makedirs(dir)
    with open(os.path.join(dir, "keys.txt"), "w") as f:
        f.write(HOSTKEYS)
    p = subprocess.Popen([hostplayer, "--headless", "--keys", "keys.txt", "--listen", "127.0.0.1:%d" % lineport,
                          "--web", "127.0.0.1:%d" % webport, "--web-dir", page], cwd=dir,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while True:   # its web port, once it listens
        try:
            socket.create_connection(("127.0.0.1", webport), timeout=1).close()
            return p
        except OSError:
            if p.poll() is not None:
                raise RuntimeError("the host ended")
            time.sleep(0.1)


def report(name, busy, script, frames, ticks, seconds):
    line = "%-7s %.1f s: %.3f s busy (%.2f%%)" % (name, seconds, busy, 100 * busy / seconds)
    if script is not None:
        line += ", %.3f s in the program" % script
    line += "; %d frames in %d ticks" % (frames, ticks)
    if frames:
        line += ", %.3f ms busy a frame" % (1000 * busy / frames)
    print(line, flush=True)


async def inpage(args, dir):
    webport, lineport = freeport(), freeport()
    h = host(args.hostplayer, os.path.join(dir, "pagehost"), webport, lineport, args.page)
    try:
        async with browser() as b:
            await b.call("Performance.enable")
            await b.open("http://127.0.0.1:%d/?robot=2&dump-state=state.json" % webport)
            await asyncio.sleep(SETTLE)

            async def figures():
                m = {x["name"]: x["value"] for x in (await b.call("Performance.getMetrics"))["metrics"]}
                return m["Timestamp"], m["TaskDuration"], m["ScriptDuration"]

            t0, task0, script0 = await figures()
            await asyncio.sleep(args.seconds)
            t1, task1, script1 = await figures()
            # ESC twice ends the program, which writes its state dump.
            for _ in range(2):
                await b.press("Escape", "Escape")
                await asyncio.sleep(0.3)
            dump = None
            for _ in range(100):
                dump = await b.evaluate("(function(){try{return new TextDecoder().decode("
                                        "Module.FS.readFile('state.json'))}catch(e){return null}})()")
                if dump:
                    break
                await asyncio.sleep(0.1)
            loop = json.loads(dump)["loop"] if dump else {"frames": 0, "ticks": 0}
            # The frames of the stretch, at the whole run's rate.
            share = (t1 - t0) / max(1e-9, loop["ticks"] / 18.2065)
            report("page", task1 - task0, script1 - script0, int(loop["frames"] * share), int(loop["ticks"] * share),
                   t1 - t0)
    finally:
        h.kill()
        h.wait()


def cputime(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def native(args, dir):
    webport, lineport = freeport(), freeport()
    h = host(args.hostplayer, os.path.join(dir, "nativehost"), webport, lineport, args.page)
    user = os.path.join(dir, "user")
    os.makedirs(user)
    with open(os.path.join(user, "keys.txt"), "w") as f:
        f.write("@%d Esc Esc\n" % int((SETTLE + args.seconds + 2) * 18.2065))
    try:
        u = subprocess.Popen([args.userplayer, "--headless", "--robot=2", "--dial", "127.0.0.1:%d" % lineport,
                              "--keys", "keys.txt", "--dump-state", "state.json"], cwd=user,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(SETTLE)
        c0, t0 = cputime(u.pid), time.monotonic()
        time.sleep(args.seconds)
        c1, t1 = cputime(u.pid), time.monotonic()
        u.wait()
        with open(os.path.join(user, "state.json")) as f:
            loop = json.load(f)["loop"]
        share = (t1 - t0) / max(1e-9, loop["ticks"] / 18.2065)
        report("native", c1 - c0, None, int(loop["frames"] * share), int(loop["ticks"] * share), t1 - t0)
    finally:
        h.kill()
        h.wait()


class arguments:
    pass


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    args = arguments()
    args.hostplayer, args.userplayer, args.page = (os.path.abspath(a) for a in sys.argv[1:4])
    args.seconds = float(sys.argv[4]) if len(sys.argv) == 5 else 60.0
    with tempfile.TemporaryDirectory(prefix="vx-profile-") as dir:
        asyncio.run(inpage(args, dir))
        native(args, dir)


if __name__ == "__main__":
    main()
