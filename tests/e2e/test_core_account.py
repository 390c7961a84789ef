"""The desktop core signed in to a reference service in the real app, through
its message table only: the extension's unlock answer, the quick window over
the account's items, the tray's Lock and a PIN kept in a real Secret Service
keyring."""

import json
import os
import re
import signal
import subprocess
import unittest
from pathlib import Path

from harness import CEILING, ROOT, SYSTEM_PYTHON, TrayHost, WebDriver, XWindow, wait_for
from service_support import start_with_account
from test_bridge_and_files import relay, wait_for_core
from test_core import LOCKED, PROBLEM

PASSWORD = "core account password 1"
NO_TYPING = "Tessalock cannot type into other windows here. Use Enter to copy instead."
ENTER = "\ue007"
CONTROL = "\ue009"
RELEASE = "\ue000"

# Finds, among the modules the main page's entry script loads, the desktop
# core's, and keeps its `core` for the calls below.
FIND_CORE = """
const [names, done] = arguments;
(async () => {
  const entry = document.querySelector('script[type=module][src]').src;
  for (const name of names) {
    const module = await import(new URL(name, entry).href);
    if (module.core && module.watch && module.onChange) {
      globalThis.coreUnderTest = module.core;
      return true;
    }
  }
  return false;
})().then(done, (error) => done(String(error)));
"""

HANDLE = """
const [message, done] = arguments;
globalThis.coreUnderTest.handle(message).then(done, (error) => done({ thrown: String(error) }));
"""

VAULT_KEY = """
const [done] = arguments;
globalThis.coreUnderTest.ensureOpen().then(
  ({ keys }) => done(btoa(String.fromCharCode(...keys.vmk)).replace(/=+$/, '')
    .replace(/\\+/g, '-').replace(/\\//g, '_')),
  (error) => done({ thrown: String(error) }));
"""

# Opens a value sealed to an X25519 key with Debian's python3-nacl.
OPEN_SEALED = """
import base64, sys
from nacl.public import PrivateKey, SealedBox
key, sealed = sys.argv[1:3]
pad = lambda text: text + "=" * (-len(text) % 4)
box = SealedBox(PrivateKey(base64.urlsafe_b64decode(pad(key))))
print(base64.urlsafe_b64encode(box.decrypt(base64.urlsafe_b64decode(pad(sealed)))).decode().rstrip("="))
"""

NEW_KEY = """
import base64
from nacl.public import PrivateKey
key = PrivateKey.generate()
b64 = lambda raw: base64.urlsafe_b64encode(bytes(raw)).decode().rstrip("=")
print(b64(key), b64(key.public_key))
"""


def core_modules():
    """The modules the built main page imports from its entry script."""
    index = (ROOT / "dist" / "index.html").read_text()
    entry = re.search(r'<script type="module"[^>]*src="([^"]+)"', index).group(1)
    source = (ROOT / "dist" / entry).read_text()
    return sorted(set(re.findall(r"import\(`(\./[^`]+\.js)`\)", source)))


def start_keyring(sandbox):
    """A Secret Service on the sandbox's bus, its login keyring unlocked so
    that nothing prompts. Answers the daemon's process id."""
    env = sandbox.env()
    env.pop("DISPLAY", None)
    unlocked = subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"],
                              input="test-password", env=env, capture_output=True, text=True,
                              timeout=CEILING, check=True)
    for line in unlocked.stdout.splitlines():
        name, _, value = line.partition("=")
        if name:
            env[name] = value
    subprocess.run(["gnome-keyring-daemon", "--start", "--components=secrets"], env=env,
                   capture_output=True, timeout=CEILING, check=True)
    return keyring_pids(sandbox)


def keyring_pids(sandbox):
    """Keyring daemons started for this sandbox, found by its runtime folder."""
    found = []
    for proc in Path("/proc").iterdir():
        if not proc.name.isdigit():
            continue
        try:
            if "gnome-keyring" not in (proc / "comm").read_text():
                continue
            environ = (proc / "environ").read_bytes().split(b"\0")
        except OSError:
            continue
        if f"XDG_RUNTIME_DIR={sandbox.runtime}".encode() in environ:
            found.append(int(proc.name))
    return found


class CoreAccount(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.account = start_with_account(cls, "core", PASSWORD)
        cls.phone.do("save", title="Mail", password="pw-mail")
        cls.phone.do("save", title="Bank", password="pw-bank")
        cls.keyring = start_keyring(cls.sandbox)
        cls.addClassCleanup(cls.stop_keyring)
        cls.tray = TrayHost(cls.sandbox)
        cls.driver = WebDriver(cls.sandbox, args=(f"--service-origin={cls.service.origin}",))
        cls.addClassCleanup(cls.driver.close)
        cls.main, cls.quick = cls.driver.handles()
        cls.quick_window = XWindow.find(cls.sandbox, "quick")
        wait_for_core(cls.sandbox)
        cls.driver.switch_to(cls.main)
        if cls.driver.async_script(FIND_CORE, core_modules()) is not True:
            raise RuntimeError("the main page has no desktop core module")

    @classmethod
    def stop_keyring(cls):
        for pid in cls.keyring:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass

    def handle(self, message):
        self.driver.switch_to(self.main)
        reply = self.driver.async_script(HANDLE, message)
        self.assertNotIn("thrown", reply)
        return reply

    def ok(self, message):
        reply = self.handle(message)
        self.assertTrue(reply["ok"], f"{message['type']}: {reply}")
        return reply["value"]

    def app_cookies(self):
        jar = self.sandbox.home / ".local/share/tessalock-desktopapp/cookies.sqlite"
        read = subprocess.run(["sqlite3", str(jar), "SELECT count(*) FROM moz_cookies"],
                              capture_output=True, text=True, timeout=CEILING)
        return read.stdout.strip()

    def open_quick(self):
        self.sandbox.x("xdotool", "key", "ctrl+shift+space")
        wait_for(self.quick_window.mapped, what="the shortcut to open quick")
        self.driver.switch_to(self.quick)

    def search_box(self):
        element = self.driver.command("POST", "/element",
                                      {"using": "css selector", "value": "#quick-search"})
        return next(iter(element.values()))

    def titles(self):
        return self.driver.script(
            "return [...document.querySelectorAll('.results .entry')]"
            ".map((e) => e.textContent)")

    def test_1_signs_in_without_touching_the_app_session(self):
        self.assertEqual(self.app_cookies(), "0")
        state = self.ok({"type": "signIn", "server": self.service.origin,
                         "email": self.email, "password": PASSWORD})
        self.assertEqual(state["state"], "code")
        # The service's sign-in cookie is held in the core's own jar, not in the App's.
        self.assertEqual(self.app_cookies(), "0")
        state = self.ok({"type": "signInCode", "code": self.account.authenticator.next_code()})
        self.assertEqual((state["state"], state["email"]), ("unlocked", self.email))
        self.assertEqual(self.app_cookies(), "0")
        platforms = [device["platform"] for device in self.phone.do("devices")["devices"]]
        self.assertIn("desktop", platforms)

    def test_2_extension_unlock_answers_the_vault_key(self):
        self.ok({"type": "setExtensionUnlock", "on": True})
        made = subprocess.run([SYSTEM_PYTHON, "-c", NEW_KEY], capture_output=True, text=True,
                              timeout=CEILING, check=True)
        private, public = made.stdout.split()
        user_id = json.loads(self.driver.call("store_get", json.dumps({"keys": ["account"]}))[1])[
            "account"]["userId"]
        code, answer = relay(self.sandbox, {"type": "unlock", "server": self.service.origin,
                                            "userId": user_id, "publicKey": public})
        self.assertEqual(code, 0)
        self.assertTrue(answer["ok"], answer)
        sealed = answer["sealed"].split(".", 1)[1]
        opened = subprocess.run([SYSTEM_PYTHON, "-c", OPEN_SEALED, private, sealed],
                                capture_output=True, text=True, timeout=CEILING, check=True)
        self.driver.switch_to(self.main)
        self.assertEqual(opened.stdout.strip(), self.driver.async_script(VAULT_KEY))

    def test_3_quick_window_copies_and_cannot_type(self):
        self.ok({"type": "sync"})
        self.open_quick()
        wait_for(lambda: any("Mail" in title for title in self.titles() or []),
                 what="the seeded items in quick")
        self.assertTrue(any("Bank" in title for title in self.titles()))
        box = self.search_box()
        self.driver.command("POST", f"/element/{box}/value", {"text": "Mail"})
        wait_for(lambda: len(self.titles()) == 1, what="the search to leave one item")
        self.driver.command("POST", f"/element/{box}/value", {"text": ENTER})
        wait_for(lambda: not self.quick_window.mapped(), what="Enter to hide quick")
        wait_for(lambda: self.sandbox.clipboard() == "pw-mail",
                 what="the password on the clipboard")

        self.open_quick()
        box = self.search_box()
        self.driver.command("POST", f"/element/{box}/value", {"text": "Mail"})
        wait_for(lambda: len(self.titles()) == 1, what="the search to leave one item")
        self.driver.command("POST", f"/element/{box}/value", {"text": CONTROL + ENTER + RELEASE})
        wait_for(lambda: self.driver.script(PROBLEM) == NO_TYPING, what="the no_typing text")

    def test_4_the_tray_lock_brings_the_locked_text(self):
        self.tray.click("Lock")
        self.driver.switch_to(self.main)
        wait_for(lambda: self.ok({"type": "status"})["state"] == "locked", what="the lock")
        self.open_quick()
        wait_for(lambda: self.driver.script(PROBLEM) == LOCKED, what="the locked text")
        self.driver.command("POST", f"/element/{self.search_box()}/value", {"text": "\ue00c"})
        wait_for(lambda: not self.quick_window.mapped(), what="Escape to hide quick")

    def test_5_pin_in_the_secret_service_keyring(self):
        self.assertEqual(self.ok({"type": "unlock", "password": PASSWORD})["state"], "unlocked")
        self.assertTrue(self.ok({"type": "setPin", "pin": "482913"})["pin"])
        self.ok({"type": "lock"})
        self.assertEqual(self.handle({"type": "unlockPin", "pin": "000000"}),
                         {"ok": False, "error": {"status": 401, "code": "bad_pin"}})
        self.assertEqual(self.ok({"type": "unlockPin", "pin": "482913"})["state"], "unlocked")


if __name__ == "__main__":
    unittest.main()
