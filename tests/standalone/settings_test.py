"""The standalone app keeps its settings however it ends: saved a moment after a change, saved again on
SIGTERM, whole after SIGKILL, and a damaged settings file set aside instead of stopping the app.
Run under an X server (xvfb-run) with the app's path as the argument."""

import os
import signal
import sys
import time
import unittest

from standalone_kit import App, private_home, remove_home, wait_until

APP = sys.argv.pop(1) if len(sys.argv) > 1 else None
SIZE_DEFAULT = 0.7
SIZE_CENTRE = (168, 318)  # the SIZE knob in the editor's design space


class SettingsSurvive(unittest.TestCase):
    def setUp(self):
        self.home = private_home()
        self.apps = []

    def tearDown(self):
        for app in self.apps:
            app.kill()
        remove_home(self.home)

    def app(self):
        app = App(APP, self.home)
        self.apps.append(app)
        return app

    def test_knob_change_survives_the_way_the_app_ends(self):
        # A polite ending saves what the app holds, even a change made a moment ago; SIGKILL leaves no
        # chance to save, so it comes after the save that follows every change.
        for ending, wait_for_save in ((signal.SIGTERM, False), (signal.SIGINT, False), (signal.SIGHUP, False),
                                      (signal.SIGKILL, True)):
            with self.subTest(ending=ending.name):
                remove_home(self.home)
                os.makedirs(self.home)
                app = self.app().start()
                app.drag(*SIZE_CENTRE, 40)  # down: smaller
                released = time.monotonic()
                if wait_for_save:
                    wait_until(lambda: (app.saved_parameter("size") or SIZE_DEFAULT) < SIZE_DEFAULT - 0.05,
                               timeout=10, what="the changed SIZE in the settings file")
                    waited = time.monotonic() - released
                    print(f"saved {waited:.2f} s after the knob was let go, {os.path.getsize(app.settings)} bytes")
                    self.assertGreaterEqual(waited, 0.9, "saved before the change had been still for a second")
                else:
                    time.sleep(0.3)  # the editor handled the release; the one-second save is still to come

                app.send(ending)
                code = app.wait_exit()
                self.assertEqual(code, -signal.SIGKILL if ending == signal.SIGKILL else 0, app.errors())
                saved = app.saved_parameter("size")
                self.assertIsNotNone(saved, "nothing was saved")
                self.assertLess(saved, SIZE_DEFAULT - 0.05)
                self.assertEqual([f for f in os.listdir(os.path.dirname(app.settings)) if "temp" in f], [],
                                 "a temporary file was left behind")

                # Started again, the app holds the saved value: quitting at once writes what it holds.
                again = self.app().start()
                again.send(signal.SIGTERM)
                self.assertEqual(again.wait_exit(), 0, again.errors())
                self.assertEqual(again.saved_parameter("size"), saved)

    def test_damaged_settings_file_is_set_aside(self):
        # Cut off in the middle, as a full disk or an older version's crash leaves it; empty, as a crash
        # between creating and writing leaves it.
        truncated = (b'<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="shouldMuteInput" val="1"/>\n'
                     b'  <VALUE name="filterState" val="487.VMjLg')
        for name, content in (("truncated", truncated), ("empty", b"")):
            with self.subTest(name):
                remove_home(self.home)
                os.makedirs(os.path.join(self.home, ".config"))
                with open(App(APP, self.home).settings, "wb") as f:
                    f.write(content)

                app = self.app().start()
                damaged = app.settings + ".damaged"
                with open(damaged, "rb") as f:
                    self.assertEqual(f.read(), content, "the damaged file is kept as it was")
                said = [line for line in app.errors().splitlines() if "could not be read" in line]
                self.assertEqual(len(said), 1, app.errors())
                self.assertIn(damaged, said[0])

                app.send(signal.SIGTERM)
                self.assertEqual(app.wait_exit(), 0, app.errors())
                self.assertAlmostEqual(app.saved_parameter("size"), SIZE_DEFAULT, places=5,
                                       msg="a fresh file with the defaults")
                self.assertTrue(os.path.exists(damaged))

if __name__ == "__main__":
    assert APP and os.path.exists(APP), "usage: settings_test.py APP"
    unittest.main(verbosity=2)
