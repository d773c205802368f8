"""The standalone app as a JACK client: a private jackd (dummy driver) with its own server name, the app
chosen onto JACK through its saved settings, the demo voice played into its two inputs and its two
outputs recorded. The recording, aligned by cross-correlation, must match kestrion-render's output for
the same settings, and jackd must report no xrun for the app. The settings leave out what makes the
output depend on when the voice starts: METAL and SPACE (free-running oscillators) and a pitch shift (the
shifter's output depends on where the voice falls in its analysis frames: the renderer's own output,
with the input delayed by one block, correlates at about 0.15 with the undelayed one). SIZE 0 still runs
the voice, throat and level stages. Run under an X server (xvfb-run):

    jack_test.py APP RENDERER DEMO_VOICE [--period FRAMES]
"""

import argparse
import os
import signal
import subprocess
import sys
import time
import unittest

import numpy as np

from standalone_kit import PRODUCT, App, juce_base64_encode, private_home, remove_home, wait_until

RATE = 48000
LOOPS = 3  # the voice three times: a little over 20 s of playing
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
    def __init__(self, period, folder):
        self.name = f"kestrion-test-{os.getpid()}"
        # Every client of the test, the app included, finds this server by its name.
        self.client_env = {"JACK_DEFAULT_SERVER": self.name, "JACK_NO_AUDIO_RESERVATION": "1"}
        self.env = dict(os.environ, **self.client_env)
        self.log_path = os.path.join(folder, "jackd.log")
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen(["jackd", "-n", self.name, "-d", "dummy", "-r", str(RATE), "-p", str(period)],
                                        env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        wait_until(lambda: self.ports() is not None and "system:playback_1" in self.ports(), 15, "jackd")

    def ports(self, connections=False):
        result = subprocess.run(["jack_lsp", *(["-c"] if connections else [])], env=self.env, capture_output=True,
                                text=True)
        if self.process.poll() is not None:
            raise AssertionError("jackd ended:\n" + self.output())
        return result.stdout if result.returncode == 0 else None

    def output(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def xruns(self, client=None):
        lines = [line for line in self.output().splitlines() if "XRun" in line]
        return [line for line in lines if client is None or f"client = {client} " in line]

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


class StandaloneOnJack(unittest.TestCase):
    def setUp(self):
        self.folder = private_home()
        self.children = []
        self.server = JackServer(ARGS.period, self.folder)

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

        player = subprocess.Popen(["sndfile-jackplay", "-w", f"--loop={LOOPS}", voice], env=self.server.env,
                                  stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.children.append(player)
        wait_until(lambda: "jackplay:out_2" in (self.server.ports() or ""), 10, "the player's ports")
        for out, into in zip(("jackplay:out_1", "jackplay:out_2"), ins):
            run("jack_connect", out, into, env=self.server.env)

        seconds = int(LOOPS * float(run("soxi", "-D", voice).stdout)) + 2
        recording = self.file("recording.wav")
        recorder = subprocess.Popen(["jack_rec", "-f", recording, "-d", str(seconds), "-b", "32", *outs],
                                    env=self.server.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.children.append(recorder)
        wait_until(lambda: "jackrec" in (self.server.ports(connections=True) or ""), 10, "the recorder")
        # Counted from here: preparing the processor when the app opens the device holds up its first
        # periods, which jackd also counts.
        at_start = len(self.server.xruns(PRODUCT))
        player.stdin.write(b"\n")
        player.stdin.close()
        self.assertEqual(recorder.wait(seconds + 30), 0)
        app_xruns = len(self.server.xruns(PRODUCT)) - at_start

        # Each repeat of the voice, found in the recording by cross-correlation, against the renderer.
        rec, ref = read_float(recording), read_float(reference)
        length = len(read_float(voice))
        ref = ref[:length]  # the renderer adds the plug-in's tail; the voice file has its own second of it
        first = best_lag(rec, ref, 0, min(length, len(rec) - len(ref)))
        figures = []
        for repeat in range(LOOPS):
            at = first + repeat * length
            segment = rec[at : at + len(ref)]
            if len(segment) < len(ref):
                break
            correlation = float(np.sum(segment * ref) / np.sqrt(np.sum(segment**2) * np.sum(ref**2)))
            level = 10 * np.log10(np.sum(segment**2) / np.sum(ref**2))
            figures.append((correlation, level))
            print(f"repeat {repeat + 1}: at frame {at}, correlation {correlation:.6f}, level {level:+.4f} dB")
        print(f"period {ARGS.period} frames: {app_xruns} xruns for the app in {seconds} s of playing "
              f"({at_start} while it started)")

        self.assertEqual(len(figures), LOOPS, "the recording holds every repeat")
        for correlation, level in figures:
            self.assertGreaterEqual(correlation, 0.99)
            self.assertLessEqual(abs(level), 1.0)
        self.assertEqual(app_xruns, 0, "\n".join(self.server.xruns()))

        # SIGTERM closes the app the way its close button does: it leaves the graph and ends cleanly.
        self.app.send(signal.SIGTERM)
        self.assertEqual(self.app.wait_exit(), 0, self.app.errors())
        self.assertNotIn(PRODUCT, self.server.ports())


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("app")
    parser.add_argument("renderer")
    parser.add_argument("voice")
    parser.add_argument("--period", type=int, default=128)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
