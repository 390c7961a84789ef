"""Which arguments start the messaging-host mode, against the real executable."""

import os
import subprocess
import unittest

from harness import CEILING, EXECUTABLE, Sandbox, wait_for

FIREFOX_ID = os.environ.get("TESSALOCK_FIREFOX_EXTENSION_ID", "bridge@tessalock.example")
PREFIX = "chrome-extension://"

HOST_MODE = [
    ("prefix alone, 19 bytes", [PREFIX]),
    ("chromium origin", [PREFIX + "abcdefghijklmnopabcdefghijklmnop/"]),
    ("firefox identifier", [FIREFOX_ID]),
    ("after other arguments", ["--verbose", "x", FIREFOX_ID]),
    ("first match decides", [PREFIX + "a/", "--automation"]),
]

APPLICATION_MODE = [
    ("no arguments", []),
    ("prefix less one byte, 18 bytes", [PREFIX[:-1]]),
    ("prefix in another case", [PREFIX.upper() + "abc/"]),
    ("identifier one character short", [FIREFOX_ID[:-1]]),
    ("identifier one character more", [FIREFOX_ID + "x"]),
    ("identifier in another case", [FIREFOX_ID.upper()]),
    ("unrelated arguments", ["--help", "file.txt"]),
]


class HostModeArguments(unittest.TestCase):
    def test_host_mode_touches_no_application_state(self):
        # No display and no bus: the host mode must not need them.
        with Sandbox(display=False, bus=False) as sandbox:
            for name, args in HOST_MODE:
                with self.subTest(name):
                    result = sandbox.run(*args)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertEqual(result.stdout, b"")
                    self.assertEqual(list(sandbox.runtime.iterdir()), [])
                    self.assertFalse((sandbox.home / ".local").exists())

    def test_program_path_is_never_tested(self):
        with Sandbox(display=False, bus=False) as sandbox:
            link = sandbox.root / FIREFOX_ID
            link.symlink_to(EXECUTABLE)
            result = subprocess.run([str(link)], env=sandbox.env(), capture_output=True,
                                    timeout=CEILING, input=b"")
            # Without a display the application mode fails to start, which is
            # how we know it was chosen.
            self.assertEqual(result.returncode, 101)
            self.assertIn(b"Tessalock could not start", result.stderr)

    def test_other_arguments_start_the_application(self):
        with Sandbox() as sandbox:
            for name, args in APPLICATION_MODE:
                with self.subTest(name):
                    process = sandbox.start(*args)
                    wait_for(lambda: sandbox.app_running() or process.poll() is not None,
                             what="the application to start")
                    self.assertIsNone(process.poll(), "the application mode ended early")
                    process.terminate()
                    process.wait(timeout=CEILING)


if __name__ == "__main__":
    unittest.main()
