"""The two windows as the X server sees them, and a second start."""

import unittest

from harness import CEILING, Sandbox, XWindow, wait_for

QUICK_TITLE = "Tessalock quick search"


def normal_hints(window):
    return window.sandbox.x("xprop", "-id", window.id, "WM_NORMAL_HINTS")


class Windows(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sandbox = Sandbox()
        cls.app = cls.sandbox.start()
        cls.main = XWindow.find(cls.sandbox, "main")
        cls.quick = XWindow.find(cls.sandbox, "quick")

    @classmethod
    def tearDownClass(cls):
        cls.sandbox.close()

    def test_main_window(self):
        wait_for(self.main.mapped, what="main to be shown")
        self.assertEqual(self.main.title(), "Tessalock")
        self.assertEqual(self.main.size(), (1180, 760))
        self.assertIn("program specified minimum size: 420 by 480", normal_hints(self.main))
        self.assertNotIn("maximum size", normal_hints(self.main))

    def test_quick_window(self):
        self.assertFalse(self.quick.mapped())
        self.assertEqual(self.quick.title(), QUICK_TITLE)
        self.assertIn("program specified size: 560 by 380", normal_hints(self.quick))
        motif = self.sandbox.x("xprop", "-id", self.quick.id, "_MOTIF_WM_HINTS")
        # flags, functions, decorations: decorations 0 means no title bar or frame.
        self.assertRegex(motif, r"= 0x2, 0x[0-9a-f]+, 0x0")

    def test_second_start_hands_over_and_shows_main(self):
        self.main.close_request()
        wait_for(lambda: not self.main.mapped(), what="main to hide")
        self.assertIsNone(self.app.poll(), "a close request must not end the app")
        second = self.sandbox.run("some", "arguments", timeout=CEILING)
        self.assertEqual(second.returncode, 0, second.stderr)
        wait_for(self.main.mapped, what="main to come back")
        wait_for(lambda: self.focused() == int(self.main.id), what="main to take the focus")
        self.assertIsNone(self.app.poll())

    def focused(self):
        return int(self.sandbox.x("xdotool", "getwindowfocus").strip() or "0")


if __name__ == "__main__":
    unittest.main()
