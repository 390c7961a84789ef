"""The desktop core in the real app: the extension's unlock answer, the quick
window over the core, and the device name from the web view's user agent."""

import json
import subprocess
import time
import unittest

from harness import CEILING, ROOT, Sandbox, WebDriver, XWindow, wait_for
from test_bridge_and_files import relay, wait_for_core

SIGN_IN = "Open Tessalock and sign in first."
LOCKED = "Tessalock is locked. Open Tessalock to unlock it."
HINT = ("Click an entry for Copy or Open. Enter copies the password, Shift+Enter the username, "
        "Alt+Enter opens it. Ctrl+Enter types it instead. Esc closes.")
PROBLEM = "return document.querySelector('[role=\"alert\"]')?.textContent ?? null"
ESCAPE = "\ue00c"

# An account as a sign-in stores it; the core never opens it while locked.
ACCOUNT = {
    "userId": "u-1",
    "email": "ann@example.com",
    "record": {"kdf": {"alg": "argon2id13", "opslimit": 3, "memlimit": 67108864,
                       "salt": "c2FsdHNhbHRzYWx0c2FsdA"},
               "wrappedVmk": "v1.x", "publicKey": "cA", "wrappedPrivateKey": "v1.y"},
}

DEVICE_NAME = ("import { desktopDeviceName } from './desktop/core/platform/deviceName.ts';"
               "console.log(desktopDeviceName(process.argv.at(-1)));")


class Core(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sandbox = Sandbox()
        cls.driver = WebDriver(cls.sandbox)
        cls.main, cls.quick = cls.driver.handles()
        cls.quick_window = XWindow.find(cls.sandbox, "quick")
        wait_for_core(cls.sandbox)

    @classmethod
    def tearDownClass(cls):
        cls.driver.close()
        cls.sandbox.close()

    def store(self, items):
        self.driver.switch_to(self.main)
        self.assertEqual(self.driver.call("store_set", json.dumps({"items": items})),
                         [200, "null"])

    def timed_relay(self, message):
        started = time.monotonic()
        answer = relay(self.sandbox, message)
        return answer, time.monotonic() - started

    def quick_problem(self):
        self.driver.switch_to(self.quick)
        return self.driver.script(PROBLEM)

    def open_quick(self):
        self.sandbox.x("xdotool", "key", "ctrl+shift+space")
        wait_for(self.quick_window.mapped, what="the shortcut to open quick")

    def test_1_extension_unlock_is_off_then_locked(self):
        answer, took = self.timed_relay({"type": "unlock", "server": "x", "userId": "u",
                                         "publicKey": "A" * 43})
        self.assertEqual(answer, (0, {"error": "off", "ok": False}))
        self.assertLess(took, 5)
        self.store({"nativeHost": True})
        try:
            answer, took = self.timed_relay({"type": "unlock"})
            self.assertEqual(answer, (0, {"error": "locked", "ok": False}))
            self.assertLess(took, 5)
        finally:
            self.driver.call("store_remove", json.dumps({"keys": ["nativeHost"]}))

    def test_2_quick_window_shows_what_to_do(self):
        self.open_quick()
        wait_for(lambda: self.quick_problem() == SIGN_IN, what="the sign-in text")
        self.assertEqual(self.driver.script("return document.querySelector('.hint').textContent"),
                         HINT)
        self.assertEqual(self.driver.script("return document.activeElement.id"), "quick-search")

        element = self.driver.command("POST", "/element",
                                      {"using": "css selector", "value": "#quick-search"})
        key = next(iter(element.values()))
        self.driver.command("POST", f"/element/{key}/value", {"text": ESCAPE})
        wait_for(lambda: not self.quick_window.mapped(), what="Escape to hide quick")

        self.store({"account": ACCOUNT})
        try:
            self.open_quick()
            wait_for(lambda: self.quick_problem() == LOCKED, what="the locked text")
        finally:
            self.driver.switch_to(self.main)
            self.driver.call("store_remove", json.dumps({"keys": ["account"]}))

    def test_3_device_name_from_the_user_agent(self):
        self.driver.switch_to(self.main)
        agent = self.driver.script("return navigator.userAgent")
        named = subprocess.run(["npx", "--no-install", "tsx", "-e", DEVICE_NAME, agent],
                               cwd=ROOT, capture_output=True, text=True, timeout=CEILING)
        self.assertEqual(named.stdout.strip(), "Tessalock desktop on Linux", named.stderr)


if __name__ == "__main__":
    unittest.main()
