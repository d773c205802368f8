"""Runs the built standalone app as a user does: its own process, a private HOME, real X input."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import xml.etree.ElementTree as ET

PRODUCT = "Vantrel Kestrion Effect"
# The framework's Base64: its own alphabet, bits taken from the lowest up, "<byte count>." in front.
_ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_base64_decode(text):
    count, _, chars = text.partition(".")
    size = int(count)
    bits = 0
    for i, c in enumerate(chars):
        bits |= _ALPHABET.index(c) << (6 * i)
    return (bits & ((1 << (8 * size)) - 1)).to_bytes(size, "little")


def juce_base64_encode(data):
    bits = int.from_bytes(data, "little")
    chars = "".join(_ALPHABET[(bits >> (6 * i)) & 63] for i in range((len(data) * 8 + 5) // 6))
    return f"{len(data)}.{chars}"


def state_xml(chunk):
    """The processor's state document inside a session chunk (the framework's binary XML wrapper)."""
    assert chunk[:4] == bytes.fromhex("56433221"), "not a state chunk"
    length = int.from_bytes(chunk[4:8], "little")
    return ET.fromstring(chunk[8 : 8 + length].rstrip(b"\0"))


class App:
    """One run of the app in its own HOME; the settings file lives in HOME/.config."""

    def __init__(self, binary, home, extra_env=None):
        self.binary, self.home = binary, home
        self.settings = os.path.join(home, ".config", PRODUCT + ".settings")
        self.stderr_path = os.path.join(home, "app-stderr.txt")
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        env.update(extra_env or {})
        self.env = env
        self.process = None

    def start(self):
        self.stderr = open(self.stderr_path, "ab")
        self.process = subprocess.Popen([self.binary], env=self.env, stdout=subprocess.DEVNULL, stderr=self.stderr)
        self.window = self.wait_for_window()
        return self

    def wait_for_window(self, timeout=30):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            assert self.process.poll() is None, f"the app ended early ({self.process.returncode}): {self.errors()}"
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)],
                                   capture_output=True, text=True).stdout.split()
            windows = [w for w in found if self.geometry(w)[2] >= 700]
            if windows:
                time.sleep(1.0)  # the editor's first paint
                return max(windows, key=lambda w: self.geometry(w)[2] * self.geometry(w)[3])
            time.sleep(0.2)
        raise AssertionError("the app's window did not appear")

    @staticmethod
    def geometry(window):
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True, text=True).stdout
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return tuple(int(values.get(k, 0)) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def design_point(self, x, y):
        """A point of the editor's 960 x 600 design space (scale 1) on the screen. The editor fills the
        window's bottom, inside an even border; the title bar and any notice are above it."""
        wx, wy, ww, wh = self.geometry(self.window)
        border = (ww - 960) // 2
        return wx + border + x, wy + wh - border - 600 + y

    def drag(self, x, y, dy):
        """Drags from a design point by dy pixels with real pointer events, in small steps."""
        sx, sy = self.design_point(x, y)
        xdotool("mousemove", sx, sy)
        xdotool("mousedown", 1)
        step = 4 if dy > 0 else -4
        for offset in range(step, dy + step, step):
            xdotool("mousemove", sx, sy + offset)
        xdotool("mouseup", 1)

    def send(self, sig):
        self.process.send_signal(sig)

    def wait_exit(self, timeout=20):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise AssertionError("the app did not end")
        finally:
            self.stderr.close()

    def kill(self):
        if self.process is not None and self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()
            self.stderr.close()

    def errors(self):
        with open(self.stderr_path, errors="replace") as f:
            return f.read()

    def saved_properties(self):
        """The settings file's values, or None while it is missing."""
        if not os.path.exists(self.settings):
            return None
        root = ET.parse(self.settings).getroot()
        return {v.get("name"): (v.get("val") if v.get("val") is not None else v) for v in root.iter("VALUE")}

    def saved_parameter(self, parameter_id):
        properties = self.saved_properties()
        if not properties or "filterState" not in properties:
            return None
        state = state_xml(juce_base64_decode(properties["filterState"]))
        for entry in state.iter("PARAM"):
            if entry.get("id") == parameter_id:
                return float(entry.get("value"))
        return None


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)
    time.sleep(0.03)


def private_home():
    return tempfile.mkdtemp(prefix="kestrion-standalone-")


def remove_home(home):
    shutil.rmtree(home, ignore_errors=True)


def wait_until(predicate, timeout, what):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")
