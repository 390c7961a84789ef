"""The vault page in the real app, tried as a new user would: vaults, lists and
items made by clicks and typed text against the reference service, with the
clipboard, the file chooser, Downloads, the default browser and another device
of the account seen from outside the app. One account and one app serve every
journey; each journey works in lists of its own, and the one that stops the
service runs last. Recording a note is left out: this web view has no media
recorder."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from app_pages import open_app
from harness import CEILING, wait_for
from service_support import start_with_account
from test_media import adjusted, read_png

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

# Starts a drag on every row of the list, gathers the item ids each row puts in
# its drag data, and drops them together on the crumb of the named list.
DRAG_ROWS_TO_CRUMB = """
const type = 'text/tessalock-items';
const ids = [];
for (const row of document.querySelectorAll('.item-list li button[draggable=true]')) {
  const data = new DataTransfer();
  row.dispatchEvent(new DragEvent('dragstart', { bubbles: true, dataTransfer: data }));
  ids.push(...JSON.parse(data.getData(type)));
  row.dispatchEvent(new DragEvent('dragend', { bubbles: true, dataTransfer: data }));
}
const crumb = [...document.querySelectorAll('.crumbs button')]
  .find((button) => button.textContent.trim() === arguments[0]);
const carried = new DataTransfer();
carried.setData(type, JSON.stringify(ids));
for (const kind of ['dragenter', 'dragover', 'drop']) {
  crumb.dispatchEvent(new DragEvent(kind, { bubbles: true, cancelable: true, dataTransfer: carried }));
}
return ids.length;
"""

# The item view's download control of a file: the icon of its card, named after it.
DOWNLOAD_BUTTON = """
const cards = document.querySelector('.item-view .item-attachments');
return cards && cards.querySelector(
  `.attachment-actions [aria-label="Download ${CSS.escape(arguments[0])}"]`) || null;
"""

# A row of the passwords screen, by its title.
PASSWORDS_ROW = """
return [...document.querySelectorAll('.passwords-list .item-row')]
  .find((row) => row.querySelector('.item-row-title').textContent === arguments[0])
  ?.querySelector('button') || null;
"""

ROW = """
return [...document.querySelectorAll('.item-list li button')]
  .find((row) => row.querySelector('strong')?.textContent === arguments[0]) || null;
"""



def run(*command, env=None):
    return subprocess.run(list(command), capture_output=True, text=True, timeout=CEILING,
                          env=env)


def oathtool_code():
    return run("oathtool", "--totp", "-b", TOTP_SECRET).stdout.strip()


class VaultJourneys(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bin = Path(tempfile.mkdtemp(prefix="opener-"))
        cls.addClassCleanup(shutil.rmtree, cls.bin, ignore_errors=True)
        opener = cls.bin / "xdg-open"
        opener.write_text(OPENER)
        opener.chmod(0o755)
        account = start_with_account(cls, "ann", PASSWORD)
        # The organisation's delay, and a login to copy, are there before the app starts.
        cls.phone.do("policy", clipClearSeconds=CLEAR_SECONDS)
        cls.phone.do("save", title="Early", password="copy-me-first")
        cls.app = open_app(cls, cls.service, cls.sandbox,
                           PATH=f"{cls.bin}:{os.environ.get('PATH', '/usr/bin:/bin')}")
        cls.app.sign_in(cls.email, PASSWORD, account.authenticator.next_code)
        cls.app.wait_text("Search vaults")

    def tearDown(self):
        # A journey that failed with a viewer open leaves the next one a clear page.
        self.app.script(
            "for (const dialog of document.querySelectorAll('[role=dialog]')) {"
            "  [...dialog.querySelectorAll('button')].find((b) =>"
            "    ['Close', 'Cancel'].includes(b.textContent.trim()))?.click(); }")

    # What a user does, by label and text.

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
                self.app.set_value(f"How website {index} matches", match)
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
            what=f"the view of {title!r}: {self.app.text()[:400]!r}")

    def reminders(self):
        read = run("sqlite3", str(self.service.db),
                   "SELECT email, expires_on, lead_days FROM item_reminders")
        return [line.split("|") for line in read.stdout.split()]

    # The journeys, in the order a user would come to them.

    def test_0_the_first_copy_after_sign_in_follows_the_organisation(self):
        # The first thing done after signing in already uses the delay that
        # was published before the app started.
        app = self.app
        app.click("Passwords")
        app.wait_path("/passwords")
        app.click("All (1)")
        app.press(app.find(PASSWORDS_ROW, "Early", what="the row of Early"))
        self.wait_viewing("Early")
        app.click_within(".item-line", "Password", "Copy")
        app.wait_text(f"cleared in {CLEAR_SECONDS} seconds")
        self.assertEqual(self.sandbox.clipboard(), "copy-me-first")
        app.click("Vault")
        app.wait_text("Search vaults")

    def test_1_vault_picture_lock_and_a_login_from_making_to_deleting(self):
        app = self.app
        self.app.new_vault("Home")

        self.app.menu("Home", "Change picture")
        ruby = app.css("[aria-label='Ruby door']")
        self.app.press(ruby)
        wait_for(lambda: app.script("return arguments[0].getAttribute('aria-pressed')", ruby)
                 == "true", what="the ruby door chosen")
        app.click("Close")

        self.app.menu("Home", "Lock Home")
        app.wait_text("Search vaults")
        tile = app.vault_tile("Home")
        self.assertIn("vault-05-ruby", app.script(
            "return arguments[0].querySelector('img').src", tile))
        self.assertIsNotNone(app.script(
            "return arguments[0].querySelector('[aria-label=\"Open Home\"]')", tile))
        self.app.press(tile)
        app.type("Master password", PASSWORD)
        app.click("Open")
        app.wait_text("New list or folder")

        self.app.new_list("Sites")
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
        app.shoot("vault-item")
        app.fits(self, "vault-item")

        before = oathtool_code()
        code = app.script("return document.querySelector('.one-time-code .code').textContent")
        after = oathtool_code()
        self.assertIn(code.replace(" ", ""), {before, after})

        app.click("Edit")
        app.type("Password", "second-pass-2")
        app.click("Save")
        app.wait_text("Password history (1)")
        app.script("document.querySelector('.password-history').open = true")
        self.app.click_within(".password-history", "replaced", "Show")
        app.wait_text("first-pass-1")

        app.click("Delete")
        app.click("Yes, delete")
        wait_for(lambda: "Mail" not in self.listed(), what="the login gone from the list")
        app.wait_text("Nothing here yet.")

    def test_2_a_copied_password_is_concealed_and_cleared(self):
        self.app.new_vault("Copies")
        self.app.new_list("Bank")
        self.add_login("Savings", "ann", "copy-me-2")
        self.app.click_within(".item-line", "Password", "Copy")
        self.app.wait_text(f"cleared in {CLEAR_SECONDS} seconds")
        self.assertEqual(self.sandbox.clipboard(), "copy-me-2")
        self.assertIn(CONCEALED, self.sandbox.clipboard("TARGETS").split())
        wait_for(lambda: self.sandbox.clipboard() == "", what="the clipboard emptied")

    def test_3_an_expiry_warning_is_stored_dropped_and_a_refused_one_leaves_one_item(self):
        app = self.app
        self.app.new_vault("Papers")
        self.app.new_list("Identity")

        def identity(title, warn):
            app.click("Add item")
            self.app.set_value("Kind of item", "identity")
            app.type("Title", title)
            self.app.set_value("Expires", "2031-05-31")
            if warn:
                self.app.press(app.field("Warn me before this expires"))
                app.type("Warn how long before", "14")
                self.app.set_value("Warning unit", "days")
            app.click("Save")

        identity("Passport", warn=True)
        self.wait_viewing("Passport")
        wait_for(lambda: self.reminders() == [[self.email, "2031-05-31", "14"]],
                 what=f"the stored warning ({self.reminders()!r})")

        app.click("Edit")
        warn = app.field("Warn me before this expires")
        wait_for(lambda: app.script("return arguments[0].checked", warn),
                 what="the stored warning shown as on")
        self.app.press(warn)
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

    def labelled(self, label):
        """The first shown control named `label`, within the item's view or a viewer."""
        return self.app.css(f"[aria-label={json.dumps(label)}]")

    def attach(self, *files):
        chooser = self.app.css(".item-view input[type=file]")
        self.app.send_keys(chooser, "\n".join(str(file) for file in files))

    def dialogs(self):
        return self.app.script("return [...document.querySelectorAll('[role=dialog]')]"
                               ".map((d) => d.getAttribute('aria-label'))")

    def wait_dialog(self, label):
        wait_for(lambda: self.dialogs() == [label] and not self.app.alert() and
                 "Opening…" not in self.app.text(),
                 what=f"the {label} open ({self.dialogs()!r}, {self.app.alert()!r})")

    def pictures(self):
        """Names of the item's pictures, as its view lists them."""
        return self.app.script(
            "return [...document.querySelectorAll('.item-view .attachment-card .attachment-name')]"
            ".map((name) => name.textContent.trim())"
            ".filter((name) => /\\.(png|jpe?g|webp)$/.test(name))")

    def download(self, name):
        """Downloads a file of the item from its view; answers the saved bytes."""
        saved = self.sandbox.home / "Downloads" / name
        if saved.exists():
            saved.unlink()
        self.app.press(self.app.find(DOWNLOAD_BUTTON, name, what=f"Download for {name}"))
        return wait_for(lambda: saved.exists() and saved.stat().st_size > 0 and
                        saved.read_bytes(), what=f"{name} in Downloads")

    def test_4_files_attached_edited_played_and_downloaded(self):
        app = self.app
        self.app.new_vault("Media")
        self.app.new_list("Trips")
        self.add_login("Museum", "ann", "museum-4")
        files = [FIXTURES / "picture.png", FIXTURES / "clip.webm"]
        self.attach(*files)
        self.labelled("View picture.png")
        self.labelled("Play clip.webm")
        for file in files:
            self.assertEqual(self.download(file.name), file.read_bytes())

        self.app.press(self.labelled("View picture.png"))
        self.wait_dialog("Image viewer")
        app.click("Edit photo")
        self.wait_dialog("Photo editor")
        app.click("Rotate right")
        self.app.set_value("Brightness", "130")
        app.click("Replace original")
        wait_for(lambda: self.dialogs() == [] and self.pictures() not in ([], ["picture.png"]),
                 what=f"the edited picture in place of the original ({self.pictures()!r})")
        self.assertEqual(len(self.pictures()), 1)
        edited = self.download(self.pictures()[0])
        # Turned a quarter (24 x 12 became 12 x 24) and brightened.
        width, height, rows = read_png(edited)
        self.assertEqual((width, height), (12, 24))
        want = [adjusted(value, 130, 100) for value in (200, 100, 50)]
        for row in rows:
            for pixel in row:
                for got, expected in zip(pixel, want):
                    self.assertLessEqual(abs(got - expected), 1, (pixel, want))
        self.assertEqual(self.listed(), ["Museum"])

        self.app.press(self.labelled("Play clip.webm"))
        video = app.css("[aria-label='Video player'] video")
        app.script("arguments[0].muted = true; arguments[0].play()", video)
        wait_for(lambda: app.script(
            "const v = arguments[0]; return v.videoWidth === 64 && v.currentTime > 0", video),
            what="the clip playing")
        self.app.click_within("[aria-label='Video player']", "", "Close")
        wait_for(lambda: self.dialogs() == [], what="the player closed")

    def test_5_two_items_dragged_to_another_list_keep_their_files(self):
        app = self.app
        self.app.new_vault("Moving")
        self.app.new_list("Inbox")
        self.app.new_list("Later")
        self.add_login("Ferry", "ann", "ferry-5")
        self.attach(FIXTURES / "picture.png")
        self.labelled("View picture.png")
        self.add_login("Hotel", "ann", "hotel-5")
        self.assertEqual(sorted(self.listed()), ["Ferry", "Hotel"])

        # The rows' own drag data, carried together onto the parent list's crumb.
        app.script(DRAG_ROWS_TO_CRUMB, "Inbox")
        app.wait_text("Moved 2 items to Inbox.")
        wait_for(lambda: self.listed() == [], what=f"the rows gone ({self.listed()!r})")
        app.click("Inbox")
        wait_for(lambda: sorted(self.listed()) == ["Ferry", "Hotel"],
                 what=f"the items in Inbox ({self.listed()!r})")
        self.app.press(self.app.find(ROW, "Ferry", what="the row of Ferry"))
        self.wait_viewing("Ferry")
        self.app.press(self.labelled("View picture.png"))
        wait_for(lambda: app.script(
            "const i = document.querySelector('[aria-label=\"Image viewer\"] img');"
            "return i && i.complete && i.naturalWidth"), what="the moved picture shown")
        saved = self.sandbox.home / "Downloads" / "picture.png"
        saved.unlink(missing_ok=True)
        self.app.click_within("[aria-label='Image viewer']", "", "Download picture.png")
        wait_for(lambda: saved.exists() and saved.read_bytes() ==
                 (FIXTURES / "picture.png").read_bytes(), what="the moved picture downloaded")
        self.app.click_within("[aria-label='Image viewer']", "", "Close")
        wait_for(lambda: self.dialogs() == [], what="the viewer closed")

    def test_6_a_password_sent_to_the_phone_opens_there(self):
        app = self.app
        self.app.new_vault("Sending")
        self.app.new_list("Shop")
        self.add_login("Store", "ann", "send-me-6")
        app.click("Send to another device")
        self.app.set_value("What", "password")
        app.click("Send")
        app.wait_text("Password sent to Test phone. It waits there for two minutes.")
        clips = wait_for(lambda: self.phone.do("receive")["clips"], what="the clip on the phone")
        self.assertEqual([(clip.get("field"), clip.get("value")) for clip in clips],
                         [("password", "send-me-6")])

    def test_7_a_website_opens_in_the_default_browser(self):
        app = self.app
        self.app.new_vault("Links")
        self.app.new_list("Forums")
        address = "https://forum.example.org/login?next=%2Fhome"
        self.add_login("Forum", "ann", "forum-7", websites=[(address, None)])
        app.click(address)
        opened = self.bin / "opened.txt"
        wait_for(lambda: opened.exists() and opened.read_text().split() == [address],
                 what="the address handed to the opener")

    def test_8_without_the_service_an_action_says_offline_and_the_page_stays(self):
        app = self.app
        self.app.new_vault("Away")
        self.app.new_list("Travel")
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
