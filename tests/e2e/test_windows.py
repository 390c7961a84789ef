"""The two windows as the X server sees them, and a second start."""

import time
import unittest

from harness import Sandbox, XWindow, wait_for

QUICK_TITLE = "Tessalock quick search"


def normal_hints(window):
    return window.sandbox.x("xprop", "-id", window.id, "WM_NORMAL_HINTS")


class Windows(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sandbox = Sandbox()
        cls.app = cls.sandbox.start()
        cls.main = XWindow.find(cls.sandbox, "Tessalock")
        cls.quick = XWindow.find(cls.sandbox, QUICK_TITLE)

    @classmethod
    def tearDownClass(cls):
        cls.sandbox.close()

    def test_main_window(self):
        wait_for(self.main.mapped, what="main to be shown")
        self.assertEqual(self.main.size(), (1180, 760))
        self.assertIn("program specified minimum size: 420 by 480", normal_hints(self.main))
        self.assertNotIn("maximum size", normal_hints(self.main))

    def test_quick_window(self):
        self.assertFalse(self.quick.mapped())
        hints = normal_hints(self.quick)
        self.assertIn("program specified minimum size: 560 by 380", hints)
        self.assertIn("program specified maximum size: 560 by 380", hints)
        motif = self.sandbox.x("xprop", "-id", self.quick.id, "_MOTIF_WM_HINTS")
        # flags, functions, decorations: decorations 0 means no title bar or frame.
        self.assertRegex(motif, r"= 0x2, 0x[0-9a-f]+, 0x0")

    def test_second_start_hands_over_and_shows_main(self):
        self.main.close_request()
        wait_for(lambda: not self.main.mapped(), what="main to hide")
        self.assertIsNone(self.app.poll(), "a close request must not end the app")
        second = self.sandbox.run("some", "arguments", timeout=30)
        self.assertEqual(second.returncode, 0, second.stderr)
        wait_for(self.main.mapped, what="main to come back")
        focused = wait_for(lambda: self.sandbox.x("xdotool", "getwindowfocus").strip(),
                           what="a focused window")
        wait_for(lambda: int(self.sandbox.x("xdotool", "getwindowfocus").strip() or 0)
                 == int(self.main.id), what="main to take the focus")
        self.assertIsNone(self.app.poll())
        del focused


if __name__ == "__main__":
    unittest.main()
