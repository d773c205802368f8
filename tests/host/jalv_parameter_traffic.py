#!/usr/bin/env python3
"""The built LV2 plug-in in a host nobody here wrote: Debian's jalv.gtk3, its editor open, on a JACK
server of the test's own (dummy driver, no real-time rights needed). `jalv -d` prints every message
between the plug-in and its UI, so the test counts what the plug-in tells the host:

- idle for ten seconds: at most a few messages (none is needed; a parameter nobody moved is never sent);
- SIZE turned with the mouse wheel in the editor: SIZE's changes arrive, and nothing else;
- ENGAGE clicked in the editor: BYPASS goes to 1 and stays there (nothing sets it back).

Runs inside an X server (xvfb-run); starts and stops its own jackd and jalv.gtk3.

    jalv_parameter_traffic.py --bundle DIR.lv2 --uri URI
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

IDLE_SECONDS = 10.0
FEW_MESSAGES = 3
DESIGN_WIDTH, DESIGN_HEIGHT = 960, 600
SIZE_KNOB = (168, 318)  # centres in the editor's design space
ENGAGE_KEY = (917, 572)  # its disc, the part that responds


class Messages:
    """Reads jalv's dump as it comes and keeps the plug-in's messages to its UI, with their time."""

    HEADER = re.compile(r"^## (Plugin => UI|UI => Plugin) \(\d+ bytes\) ##$")

    def __init__(self, stream):
        self.lock = threading.Lock()
        self.from_plugin = []  # (time, text of the message)
        self.lines = []
        self.thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self.thread.start()

    def _read(self, stream):
        current = None
        for raw in stream:
            line = raw.rstrip("\n")
            with self.lock:
                self.lines.append(line)
                header = self.HEADER.match(line)
                if header:
                    current = [] if header.group(1) == "Plugin => UI" else None
                    if current is not None:
                        self.from_plugin.append((time.monotonic(), current))
                elif current is not None:
                    current.append(line)

    def since(self, start):
        with self.lock:
            return ["\n".join(body) for at, body in self.from_plugin if at >= start]

    def seen(self, text):
        with self.lock:
            return any(text in line for line in self.lines)

    def log(self):
        with self.lock:
            return "\n".join(self.lines[-60:])


def patch_set(message):
    """(parameter id, value) of a patch:Set, or None for any other message."""
    if "a patch:Set" not in message:
        return None
    prop = re.search(r"patch:property <[^>]*:([A-Za-z0-9_]+)>", message)
    value = re.search(r'patch:value "([-0-9.e]+)"', message)
    return (prop.group(1), float(value.group(1))) if prop and value else None


class Processes:
    """Every process the test starts, each in a session of its own, stopped however the test ends."""

    def __init__(self):
        self.started = []

    def start(self, command, **kwargs):
        process = subprocess.Popen(command, start_new_session=True, **kwargs)
        self.started.append(process)
        return process

    def stop_all(self):
        for process in reversed(self.started):
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()


def wait_for(what, condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.2)
    raise AssertionError(f"timed out waiting for {what}")


def editor_window():
    """Screen position and scale of the editor's window (16:10, at least 720 wide), or None."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    found = None
    for width, height, x, y in re.findall(r"(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)", tree):
        width, height = int(width), int(height)
        if width >= 720 and abs(width * DESIGN_HEIGHT - height * DESIGN_WIDTH) <= DESIGN_WIDTH:
            found = (int(x), int(y), width / DESIGN_WIDTH)
    return found


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def point_at(window, design_point):
    x, y, scale = window
    xdotool("mousemove", "--sync", round(x + design_point[0] * scale), round(y + design_point[1] * scale))


def wheel_up_three_steps():
    for _ in range(3):
        xdotool("click", "4")
        time.sleep(0.1)


def click():
    xdotool("click", "1")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bundle", required=True, help="the built LV2 bundle")
    parser.add_argument("--uri", required=True)
    args = parser.parse_args()

    missing = [tool for tool in ("jackd", "jack_lsp", "jalv.gtk3", "xdotool", "xwininfo", "stdbuf")
               if shutil.which(tool) is None]
    if missing:
        print(f"FAIL: not installed: {', '.join(missing)} (scripts/setup.sh --deps-only installs them)")
        return 1

    processes = Processes()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    failures = []
    messages = None

    def check(condition, text):
        print(("ok:   " if condition else "FAIL: ") + text, flush=True)
        if not condition:
            failures.append(text)

    with tempfile.TemporaryDirectory(prefix="kestrion-jalv-") as home:
        server = f"kestrion-jalv-{os.getpid()}"
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   JACK_DEFAULT_SERVER=server, JACK_NO_START_SERVER="1",
                   LV2_PATH=os.path.dirname(os.path.abspath(args.bundle)) + ":/usr/lib/lv2")
        jackd_log_path = os.path.join(home, "jackd.log")
        try:
            with open(jackd_log_path, "w") as jackd_log:
                processes.start(["jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "256"],
                                env=env, stdout=jackd_log, stderr=subprocess.STDOUT)
            wait_for("the JACK server", lambda: subprocess.run(["jack_lsp"], env=env, capture_output=True)
                     .returncode == 0, 30)

            # Line-buffered, so that each message shows when jalv prints it.
            jalv = processes.start(["stdbuf", "-oL", "jalv.gtk3", "-d", args.uri], env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            messages = Messages(jalv.stdout)
            def editor_open():
                if jalv.poll() is not None:
                    raise AssertionError(f"jalv exited with {jalv.returncode}")
                return editor_window() is not None and messages.seen("UI => Plugin")

            wait_for("jalv to open the editor", editor_open, 60)
            window = editor_window()
            time.sleep(2.0)  # what the UI asks for when it opens is answered by now

            start = time.monotonic()
            time.sleep(IDLE_SECONDS)
            idle = messages.since(start)
            check(len(idle) <= FEW_MESSAGES,
                  f"{len(idle)} messages from the plug-in in {IDLE_SECONDS:.0f} s idle with the editor open"
                  + (f"; the first:\n{idle[0]}" if idle else ""))

            for name, target, expected_id, act in [
                ("SIZE turned with the mouse wheel", SIZE_KNOB, "size", wheel_up_three_steps),
                ("ENGAGE clicked", ENGAGE_KEY, "bypass", click),
            ]:
                point_at(window, target)
                time.sleep(0.5)
                start = time.monotonic()
                act()
                time.sleep(3.0)
                sent = messages.since(start)
                sets = [patch_set(m) for m in sent]
                others = [m for m, s in zip(sent, sets) if s is None or s[0] != expected_id]
                check(len(sent) > 0 and not others,
                      f"{name}: {len(sent)} messages, {len(others)} not about {expected_id}"
                      + (f"; the first:\n{others[0]}" if others else ""))
                if expected_id == "bypass":
                    values = [s[1] for s in sets if s is not None]
                    check(values and all(v == 1.0 for v in values),
                          f"{name}: BYPASS sent as 1 {values.count(1.0)} times, as anything else "
                          f"{len(values) - values.count(1.0)} times")

            check(jalv.poll() is None, "jalv still running")
        except AssertionError as error:
            failures.append(str(error))
            with open(jackd_log_path) as jackd_log:
                print(f"FAIL: {error}\n--- jalv's last lines:\n{messages.log() if messages else ''}\n"
                      f"--- jackd's output:\n{jackd_log.read()[-3000:]}")
        finally:
            processes.stop_all()

    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
