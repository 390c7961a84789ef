"""The vault page in the real app, tried as a new user would: vaults, lists and
items made by clicks and typed text against the reference service, with the
clipboard, the file chooser, Downloads, the default browser and another device
of the account seen from outside the app. One account and one app serve every
journey; each journey works in lists of its own, and the one that stops the
service runs last."""

import os
import subprocess
import time
import unittest
from pathlib import Path

from app_pages import ELEMENT, AppPages
from harness import Sandbox, wait_for
from service_support import Authenticator, Phone, ReferenceService

FIXTURES = Path(__file__).resolve().parent / "fixtures"
PASSWORD = "correct horse battery"
OFFLINE = "Cannot reach Tessalock. Check your internet connection and try again."
CLEAR_SECONDS = 10
TOTP_SECRET = "JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP"
CONCEALED = "x-kde-passwordManagerHint"

# A stand-in for the desktop's opener: it records the addresses it is handed.
OPENER = """#!/bin/sh
printf '%s\\n' "$*" >> "$(dirname "$0")/opened.txt"
"""

# Sets a control's value as typing or picking would, for controls WebDriver cannot
# type into the same way everywhere (dates, selects).
SET_VALUE = """
const [element, value] = arguments;
const prototype = Object.getPrototypeOf(element);
Object.getOwnPropertyDescriptor(prototype, 'value').set.call(element, value);
element.dispatchEvent(new Event('input', { bubbles: true }));
element.dispatchEvent(new Event('change', { bubbles: true }));
"""

# The first shown button with this text inside the element matching the selector
# whose own text holds `within`.
BUTTON_WITHIN = """
const [selector, within, text] = arguments;
const words = (s) => (s || '').replace(/\\s+/g, ' ').trim();
const shown = (e) => e.getClientRects().length > 0;
for (const box of document.querySelectorAll(selector)) {
  if (!shown(box) || !words(box.innerText).includes(within)) continue;
  const button = [...box.querySelectorAll('button, a')]
    .find((b) => words(b.textContent) === text && shown(b));
  if (button) return button;
}
return null;
"""

TILE = """
return [...document.querySelectorAll('.vault-tile')]
  .find((tile) => tile.querySelector('span')?.textContent === arguments[0]) || null;
"""


def run(*command, env=None, timeout=20):
    return subprocess.run(list(command), capture_output=True, text=True, timeout=timeout,
                          env=env)


def oathtool_code():
    return run("oathtool", "--totp", "-b", TOTP_SECRET).stdout.strip()


class VaultJourneys(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sandbox = Sandbox()
        cls.addClassCleanup(cls.sandbox.close)
        cls.service = ReferenceService(cls.sandbox.root)
        cls.addClassCleanup(cls.service.stop)
        cls.phone = Phone(cls.service)
        cls.addClassCleanup(cls.phone.close)
        cls.email = f"ann{time.monotonic_ns()}@example.org"
        created = cls.phone.do("create", email=cls.email, password=PASSWORD)
        cls.phone.do("enrol", mode="code")
        cls.phone.do("policy", clipClearSeconds=CLEAR_SECONDS)
        authenticator = Authenticator(created["totpSecret"])
        authenticator.last_step = int(time.time()) // 30

        cls.bin = cls.sandbox.root / "bin"
        cls.bin.mkdir()
        opener = cls.bin / "xdg-open"
        opener.write_text(OPENER)
        opener.chmod(0o755)
        cls.app = AppPages(cls.sandbox, cls.service,
                           PATH=f"{cls.bin}:{os.environ.get('PATH', '/usr/bin:/bin')}")
        cls.addClassCleanup(cls.app.close)

        app = cls.app
        app.wait_text("Create a vault")
        app.type("Email", cls.email)
        app.type("Password", PASSWORD)
        app.click("Sign in")
        app.type("Code from your authenticator app", authenticator.next_code())
        app.click("Continue")
        app.wait_path("/vault")
        app.wait_text("Search vaults")

    # What a user does, by label and text.

    def element(self, script, *args, what="element"):
        app = self.app
        return wait_for(lambda: app.script(script, *args), 60,
                        what=f"{what} on {app.path()}: {app.text()[:400]!r}")

    def click_element(self, found):
        self.app.driver.command("POST", f"/element/{found[ELEMENT]}/click", {})

    def click_within(self, selector, within, text):
        self.click_element(self.element(BUTTON_WITHIN, selector, within, text,
                                        what=f"{text!r} in {selector} with {within!r}"))

    def set_value(self, label, value):
        self.app.script(SET_VALUE, self.app.field(label), value)
        wait_for(lambda: self.app.script("return arguments[0].value",
                                         self.app.field(label)) == value,
                 what=f"{label!r} set to {value!r}")

    def menu(self, name, entry):
        self.click_element(self.app.css(f"[aria-label='{name} menu']"))
        self.click_within("[role=menu]", entry, entry)

    def all_vaults(self):
        # "All vaults" is the first entry of the unit switcher's menu.
        if self.app.has_control("Vaults ▾"):
            self.app.click("Vaults ▾")
            self.click_within("[role=menu]", "All vaults", "All vaults")
        self.app.wait_text("Search vaults")

    def new_vault(self, name):
        self.all_vaults()
        self.app.click("New vault")
        self.app.type("Name, e.g. “Business” or “Family”", name)
        self.app.click("Create")
        self.app.wait_text("New list or folder")

    def new_list(self, name):
        app = self.app
        app.click("New list or folder")
        app.type("New list name", name)
        app.click("Add")
        # The new list opens at once.
        app.wait_text("Add item")

    def listed(self):
        return self.app.script(
            "return [...document.querySelectorAll('.item-list li strong')]"
            ".map((e) => e.textContent)")

    def add_login(self, title, username, password, websites=(), totp=None, custom=()):
        app = self.app
        app.click("Add item")
        app.type("Title", title)
        app.type("Username or email", username)
        app.type("Password", password)
        for index, (address, match) in enumerate(websites, 1):
            app.click("Add website")
            app.type(f"Website {index}", address)
            if match:
                self.set_value(f"How website {index} matches", match)
        if totp:
            app.type("One-time code secret (optional)", totp)
        for index, (name, value) in enumerate(custom, 1):
            app.click("Add field")
            app.type(f"Field {index} name", name)
            app.type(f"Field {index} value", value)
        app.click("Save")
        self.wait_viewing(title)

    def wait_viewing(self, title):
        wait_for(lambda: self.app.script(
            "return document.querySelector('.item-view h2')?.textContent") == title,
            60, what=f"the view of {title!r}: {self.app.text()[:400]!r}")

    def clipboard(self, target=None):
        command = ["xclip", "-o", "-selection", "clipboard"] + (["-t", target] if target else [])
        read = run(*command, env=self.sandbox.env(), timeout=10)
        return read.stdout if read.returncode == 0 else ""

    def reminders(self):
        read = run("sqlite3", str(self.service.db),
                   "SELECT email, expires_on, lead_days FROM item_reminders")
        return [line.split("|") for line in read.stdout.split()]

    # The journeys, in the order a user would come to them.

    def test_1_vault_picture_lock_and_a_login_from_making_to_deleting(self):
        app = self.app
        self.new_vault("Home")

        self.menu("Home", "Change picture")
        ruby = app.css("[aria-label='Ruby door']")
        self.click_element(ruby)
        wait_for(lambda: app.script("return arguments[0].getAttribute('aria-pressed')", ruby)
                 == "true", what="the ruby door chosen")
        app.click("Close")

        self.menu("Home", "Lock Home")
        app.wait_text("Search vaults")
        tile = self.element(TILE, "Home", what="the Home tile")
        self.assertIn("vault-05-ruby", app.script(
            "return arguments[0].querySelector('img').src", tile))
        self.assertIsNotNone(app.script(
            "return arguments[0].querySelector('[aria-label=\"Open Home\"]')", tile))
        self.click_element(tile)
        app.type("Master password", PASSWORD)
        app.click("Open")
        app.wait_text("New list or folder")

        self.new_list("Sites")
        self.add_login("Mail", "ann@example.org", "first-pass-1",
                       websites=[("https://mail.example.org/login", None),
                                 ("https://webmail.example.org/", "exact")],
                       totp=TOTP_SECRET, custom=[("PIN", "4321")])
        text = app.text()
        for shown in ["ann@example.org", "https://mail.example.org/login",
                      "https://webmail.example.org/ (Exact address)", "PIN", "4321"]:
            self.assertIn(shown, text)
        self.assertNotIn("first-pass-1", text)
        links = app.script("return [...document.querySelectorAll('.item-view a[href]')]"
                           ".map((a) => a.getAttribute('href'))")
        self.assertEqual(links, ["https://mail.example.org/login", "https://webmail.example.org/"])

        before = oathtool_code()
        code = app.script("return document.querySelector('.one-time-code .code').textContent")
        after = oathtool_code()
        self.assertIn(code.replace(" ", ""), {before, after})

        app.click("Edit")
        app.type("Password", "second-pass-2")
        app.click("Save")
        app.wait_text("Password history (1)")
        app.script("document.querySelector('.password-history').open = true")
        self.click_within(".password-history", "replaced", "Show")
        app.wait_text("first-pass-1")

        app.click("Delete")
        app.click("Yes, delete")
        wait_for(lambda: "Mail" not in self.listed(), what="the login gone from the list")
        app.wait_text("Nothing here yet.")

    def test_2_a_copied_password_is_concealed_and_cleared(self):
        self.new_vault("Copies")
        self.new_list("Bank")
        self.add_login("Savings", "ann", "copy-me-2")
        self.click_within(".item-line", "Password", "Copy")
        self.app.wait_text(f"cleared in {CLEAR_SECONDS} seconds")
        self.assertEqual(self.clipboard(), "copy-me-2")
        self.assertIn(CONCEALED, self.clipboard("TARGETS").split())
        wait_for(lambda: self.clipboard() == "", timeout=CLEAR_SECONDS + 20,
                 what="the clipboard emptied")

    def test_3_an_expiry_warning_is_stored_dropped_and_a_refused_one_leaves_one_item(self):
        app = self.app
        self.new_vault("Papers")
        self.new_list("Identity")

        def identity(title, warn):
            app.click("Add item")
            self.set_value("Kind of item", "identity")
            app.type("Title", title)
            self.set_value("Expires", "2031-05-31")
            if warn:
                self.click_element(app.field("Warn me before this expires"))
                app.type("Warn how long before", "14")
                self.set_value("Warning unit", "days")
            app.click("Save")

        identity("Passport", warn=True)
        self.wait_viewing("Passport")
        wait_for(lambda: self.reminders() == [[self.email, "2031-05-31", "14"]],
                 what=f"the stored warning ({self.reminders()!r})")

        app.click("Edit")
        warn = app.field("Warn me before this expires")
        wait_for(lambda: app.script("return arguments[0].checked", warn),
                 what="the stored warning shown as on")
        self.click_element(warn)
        app.click("Save")
        self.wait_viewing("Passport")
        wait_for(lambda: self.reminders() == [], what="the warning deleted")

        # The service refuses the next warning; the item stays saved once.
        self.service.sql("CREATE TRIGGER refuse_warnings BEFORE INSERT ON item_reminders "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END")
        try:
            identity("ID card", warn=True)
            wait_for(lambda: app.alert(), what="the refused warning reported")
            self.wait_viewing("ID card")
            # A second save edits the stored item rather than storing it again.
            app.click("Edit")
            app.type("Number", "X123")
            app.click("Save")
            self.wait_viewing("ID card")
            wait_for(lambda: "X123" in app.text() and app.alert() == "",
                     what=f"the edit saved ({app.alert()!r})")
        finally:
            self.service.sql("DROP TRIGGER refuse_warnings")
        self.assertEqual(self.reminders(), [])
        # The list read again from the service.
        app.click("Papers")
        app.click("Identity")
        wait_for(lambda: sorted(self.listed()) == ["ID card", "Passport"],
                 what=f"one of each item ({self.listed()!r})")

    def test_4_files_attached_through_the_chooser_and_downloaded(self):
        app = self.app
        self.new_vault("Media")
        self.new_list("Trips")
        self.add_login("Museum", "ann", "museum-4")
        chooser = app.css(".item-view input[type=file]")
        files = [FIXTURES / "picture.png", FIXTURES / "clip.webm"]
        app.driver.command("POST", f"/element/{chooser[ELEMENT]}/value",
                           {"text": "\n".join(str(file) for file in files)})
        for file in files:
            self.element(BUTTON_WITHIN, ".item-attachments li", file.name, "Download",
                         what=f"{file.name} attached")

        downloads = self.sandbox.home / "Downloads"
        for file in files:
            self.click_within(".item-attachments li", file.name, "Download")
            saved = downloads / file.name
            wait_for(lambda: saved.exists() and saved.read_bytes() == file.read_bytes(),
                     what=f"{file.name} in Downloads")

    def test_6_a_password_sent_to_the_phone_opens_there(self):
        app = self.app
        self.new_vault("Sending")
        self.new_list("Shop")
        self.add_login("Store", "ann", "send-me-6")
        app.click("Send to another device")
        self.set_value("What", "password")
        app.click("Send")
        app.wait_text("Password sent to Test phone. It waits there for two minutes.")
        clips = wait_for(lambda: self.phone.do("receive")["clips"], what="the clip on the phone")
        self.assertEqual([(clip.get("field"), clip.get("value")) for clip in clips],
                         [("password", "send-me-6")])

    def test_7_a_website_opens_in_the_default_browser(self):
        app = self.app
        self.new_vault("Links")
        self.new_list("Forums")
        address = "https://forum.example.org/login?next=%2Fhome"
        self.add_login("Forum", "ann", "forum-7", websites=[(address, None)])
        app.click(address)
        opened = self.bin / "opened.txt"
        wait_for(lambda: opened.exists() and opened.read_text().split() == [address],
                 what="the address handed to the opener")

    def test_8_without_the_service_an_action_says_offline_and_the_page_stays(self):
        app = self.app
        self.new_vault("Away")
        self.new_list("Travel")
        self.add_login("Train", "ann", "train-8")
        self.service.stop()
        try:
            app.click("Edit")
            app.type("Title", "Train tickets")
            app.click("Save")
            app.wait_alert(OFFLINE)
            self.assertEqual(app.script("return arguments[0].value", app.field("Title")),
                             "Train tickets")
            self.assertEqual(self.listed(), ["Train"])
        finally:
            self.service.start()
        app.click("Save")
        self.wait_viewing("Train tickets")
        self.assertEqual(self.listed(), ["Train tickets"])


if __name__ == "__main__":
    unittest.main()
