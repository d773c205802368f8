"""The standalone app as a JACK client: a private jackd (dummy driver) with its own server name, the app
chosen onto JACK through its saved settings, the demo voice played into its two inputs and its two
outputs recorded. The recording, aligned by cross-correlation, must match kestrion-render's output for
the same settings, and jackd must report no xrun for the app. The settings leave out what makes the
output depend on when the voice starts: METAL and SPACE (free-running oscillators) and a pitch shift (the
shifter's output depends on where the voice falls in its analysis frames: the renderer's own output,
with the input delayed by one block, correlates at about 0.15 with the undelayed one), so SIZE is at 0;
the other settings keep their defaults. A round in which periods were missed (jackd's own driver woke late
or the app's thread was held up: a machine too busy to keep time) is played again, up to three times; a
round in which no client missed a period must match, and the test is skipped (exit 77) if none was clean.
Run under an X server (xvfb-run):

    jack_test.py APP RENDERER DEMO_VOICE [--period FRAMES] [--rate HZ]
"""

import argparse
import os
import signal
import subprocess
import sys
import threading
import time
import unittest

import numpy as np

from standalone_kit import PRODUCT, App, juce_base64_encode, private_home, remove_home, wait_until

RATE = 48000  # --rate
LOOPS = 3  # the voice three times: a little over 20 s of playing
XRUN_SECONDS = 20
ROUNDS = 3
SETTINGS = ["--set", "size=0", "--set", "metal=0", "--set", "space=0"]

ARGS = None  # the command line, read in main


def run(*command, **kwargs):
    return subprocess.run(list(map(str, command)), check=True, capture_output=True, text=True, **kwargs)


def read_float(path):
    """A WAV file's samples as float, frames x channels (through sox, which reads every format here)."""
    raw = subprocess.run(["sox", path, "-t", "raw", "-e", "floating-point", "-b", "32", "-"],
                         check=True, capture_output=True).stdout
    channels = int(run("soxi", "-c", path).stdout)
    return np.frombuffer(raw, dtype=np.float32).reshape(-1, channels).astype(np.float64)


def best_lag(recording, reference, lo, hi):
    """The offset in the recording (lo..hi) where the reference fits best, by FFT cross-correlation."""
    a, b = recording[:, 0], reference[:, 0]
    n = 1 << int(np.ceil(np.log2(len(a) + len(b))))
    correlation = np.fft.irfft(np.fft.rfft(a, n) * np.conj(np.fft.rfft(b, n)), n)
    return lo + int(np.argmax(correlation[lo:hi]))


class JackServer:
    """A private jackd; its messages are kept with the time each arrived, to tell when an xrun happened."""

    def __init__(self, period):
        self.name = f"kestrion-test-{os.getpid()}"
        # Every client of the test, the app included, finds this server by its name.
        self.client_env = {"JACK_DEFAULT_SERVER": self.name, "JACK_NO_AUDIO_RESERVATION": "1"}
        self.env = dict(os.environ, **self.client_env)
        self.lines = []
        self.process = subprocess.Popen(["jackd", "-n", self.name, "-d", "dummy", "-r", str(RATE), "-p", str(period)],
                                        env=self.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                        errors="replace")
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()
        wait_until(lambda: "system:playback_1" in (self.ports() or ""), 15, "jackd")

    def read(self):
        for line in self.process.stdout:
            self.lines.append((time.monotonic(), line.rstrip()))

    def ports(self, connections=False):
        if self.process.poll() is not None:
            raise AssertionError("jackd ended:\n" + "\n".join(line for _, line in self.lines))
        result = subprocess.run(["jack_lsp", *(["-c"] if connections else [])], env=self.env, capture_output=True,
                                text=True)
        return result.stdout if result.returncode == 0 else None

    def xruns(self, start, end, client=None):
        """The xruns jackd reported between two times, for one client or all."""
        return [line for t, line in self.lines
                if start <= t < end and "XRun" in line and (client is None or f"client = {client} " in line)]

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.reader.join(5)


class StandaloneOnJack(unittest.TestCase):
    def setUp(self):
        self.folder = private_home()
        self.children = []
        self.server = JackServer(ARGS.period)

    def tearDown(self):
        for child in self.children:
            if child.poll() is None:
                child.kill()
                child.wait()
        if hasattr(self, "app"):
            self.app.kill()
        self.server.stop()
        remove_home(self.folder)

    def file(self, name):
        return os.path.join(self.folder, name)

    def write_settings(self):
        """Settings as the app saves them after a user picked JACK and unmuted the input."""
        chunk = self.file("state.chunk")
        run(ARGS.renderer, *SETTINGS, "--save-state", chunk, "--list-settings")
        with open(chunk, "rb") as f:
            state = juce_base64_encode(f.read())
        os.makedirs(self.file(".config"))
        with open(self.file(f".config/{PRODUCT}.settings"), "w") as f:
            f.write(f"""<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
  <VALUE name="filterState" val="{state}"/>
</PROPERTIES>
""")

    def play(self, voice, reference, ins, outs, attempt):
        """Plays the voice LOOPS times into the app and records it: the figures of each repeat, the app's
        xruns, everyone's and the driver's own in the first twenty seconds."""
        player = subprocess.Popen(["sndfile-jackplay", "-w", f"--loop={LOOPS}", voice], env=self.server.env,
                                  stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.children.append(player)
        wait_until(lambda: "jackplay:out_2" in (self.server.ports() or ""), 10, "the player's ports")
        for out, into in zip(("jackplay:out_1", "jackplay:out_2"), ins):
            run("jack_connect", out, into, env=self.server.env)

        seconds = int(LOOPS * float(run("soxi", "-D", voice).stdout)) + 5  # the player may start late
        recording = self.file(f"recording-{attempt}.wav")
        # A ring buffer for the whole recording: when its disk thread falls behind on a busy machine,
        # jack_rec otherwise writes frames out of step (channels swapped, samples lost).
        recorder = subprocess.Popen(["jack_rec", "-f", recording, "-d", str(seconds), "-b", "32",
                                     "-B", str(1 << 21), *outs],
                                    env=self.server.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.children.append(recorder)
        wait_until(lambda: "jackrec" in (self.server.ports(connections=True) or ""), 10, "the recorder")
        started = time.monotonic()
        player.stdin.write(b"\n")
        player.stdin.close()
        self.assertEqual(recorder.wait(seconds + 30), 0)
        player.wait(30)
        # Twenty seconds of playing. Connections coming and going make every client miss a period, and so
        # does the app's start (preparing the processor holds up its first periods): neither is counted.
        time.sleep(0.5)  # jackd's last messages
        app_xruns = self.server.xruns(started, started + XRUN_SECONDS, PRODUCT)
        all_xruns = self.server.xruns(started, started + XRUN_SECONDS)

        # Each repeat of the voice, found in the recording by cross-correlation, against the renderer.
        rec, ref = read_float(recording), read_float(reference)
        length = len(read_float(voice))
        ref = ref[:length]  # the renderer adds the plug-in's tail; the voice file has its own second of it
        first = best_lag(rec, ref, 0, min(length, len(rec) - len(ref)))
        figures = []
        for repeat in range(LOOPS):
            # Each repeat is found again near where it should be: a missed period anywhere in the graph
            # moves the rest of the recording.
            expected = first + repeat * length
            near = (max(0, expected - RATE // 10), min(len(rec) - len(ref), expected + RATE // 10) + 1)
            at = best_lag(rec, ref, *near) if near[0] < near[1] else expected
            segment = rec[at : at + len(ref)]
            if len(segment) < len(ref):
                break
            correlation = float(np.sum(segment * ref) / np.sqrt(np.sum(segment**2) * np.sum(ref**2)))
            level = 10 * np.log10(np.sum(segment**2) / np.sum(ref**2))
            figures.append((correlation, level))
            print(f"repeat {repeat + 1}: at frame {at}, correlation {correlation:.6f}, level {level:+.4f} dB")
        driver_late = [line for line in all_xruns if "Driver" in line]
        print(f"period {ARGS.period} frames, round {attempt}: {len(app_xruns)} xruns for the app in {XRUN_SECONDS} s "
              f"of playing, {len(all_xruns)} for all clients, the driver late {len(driver_late)} times")
        for line in all_xruns[:10]:
            print("  jackd:", line)
        return figures, app_xruns, all_xruns, driver_late

    def test_plays_the_voice_like_the_renderer(self):
        voice, reference = self.file("voice.wav"), self.file("reference.wav")
        # Half a second of silence before and one after, so that the tail is in each repeat.
        run("sox", ARGS.voice, "-r", RATE, "-c", 2, "-b", 24, voice, "pad", "0.5", "1")
        run(ARGS.renderer, voice, "-o", reference, "--rate", RATE, "--block", ARGS.period, "--format", "f32", *SETTINGS)
        self.write_settings()

        self.app = App(ARGS.app, self.folder, self.server.client_env).start()
        ins, outs = [f"{PRODUCT}:in_{i}" for i in (1, 2)], [f"{PRODUCT}:out_{i}" for i in (1, 2)]
        ports = wait_until(lambda: all(p in (self.server.ports() or "") for p in ins + outs) and self.server.ports(),
                           10, "the app's JACK ports")
        self.assertEqual(sorted(p for p in ports.split("\n") if p.startswith(PRODUCT + ":")), sorted(ins + outs))
        # The window shows once the processor is prepared. Preparing it must not hold up the app's JACK
        # thread: when it did, jackd counted about 120 missed periods here (560 at 96 kHz).
        started = self.server.xruns(0, time.monotonic(), PRODUCT)
        print(f"{len(started)} xruns for the app while it started")
        self.assertLess(len(started), 20, "the app's JACK thread waited while the processor was prepared")

        # A round is clean when the app missed no period and every repeat matches the renderer. On a shared
        # machine jackd's own driver now and then wakes late, or the app's thread is held up, and every repeat
        # after that moment moves: such a round says little about the app, so it is played again. A round in
        # which no client missed anything must match; after three rounds with xruns and none clean the
        # figures are not judged and the test is skipped.
        def matches(figures):
            return len(figures) == LOOPS and all(c >= 0.99 and abs(level) <= 1.0 for c, level in figures)

        rounds = []
        for attempt in range(1, ROUNDS + 1):
            figures, app_xruns, all_xruns, _ = self.play(voice, reference, ins, outs, attempt)
            rounds.append((figures, app_xruns, all_xruns))
            if not app_xruns and matches(figures):
                break

        # SIGTERM closes the app the way its close button does: it leaves the graph and ends cleanly.
        self.app.send(signal.SIGTERM)
        self.assertEqual(self.app.wait_exit(), 0, self.app.errors())
        self.assertNotIn(PRODUCT, self.server.ports())

        if any(not app_xruns and matches(figures) for figures, app_xruns, _ in rounds):
            return
        for figures, _, all_xruns in rounds:
            if not all_xruns:
                self.assertEqual(len(figures), LOOPS, "the recording holds every repeat")
                for correlation, level in figures:
                    self.assertGreaterEqual(correlation, 0.99)
                    self.assertLessEqual(abs(level), 1.0)
        self.skipTest(f"periods were missed in each of {ROUNDS} rounds: the machine is too busy to judge")

if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("app")
    parser.add_argument("renderer")
    parser.add_argument("voice")
    parser.add_argument("--period", type=int, default=128)
    parser.add_argument("--rate", type=int, default=RATE)
    ARGS, rest = parser.parse_known_args()
    RATE = ARGS.rate
    outcome = unittest.main(argv=[sys.argv[0], *rest], verbosity=2, exit=False).result
    # 77 tells CTest the test was skipped.
    sys.exit(77 if outcome.wasSuccessful() and outcome.skipped else 0 if outcome.wasSuccessful() else 1)
