"""An inherited vault in the real app: the owner named a partner, whose
request the service released; the partner's copy of the app shows the
owner's vault read-only, copies an item out of it and exports it."""

import json
import re
import unittest

from app_pages import AppPages
from harness import wait_for
from service_support import new_account, start_service

PASSWORD = "correct horse battery"
LIST = "Documents & IDs"

TILE = """
return [...document.querySelectorAll('.vault-tile')]
  .find((tile) => tile.querySelector('span')?.textContent === arguments[0]) || null;
"""

ROW = """
return [...document.querySelectorAll('.item-list li button')]
  .find((row) => row.querySelector('strong')?.textContent === arguments[0]) || null;
"""


BUTTON_IN = """
const [selector, text] = arguments;
const words = (s) => (s || '').replace(/\\s+/g, ' ').trim();
return [...document.querySelectorAll(selector + ' button')]
  .find((b) => words(b.textContent) === text && b.getClientRects().length > 0) || null;
"""


def press_in(app, selector, text):
    """Clicks the button of that text inside what the selector finds."""
    app.script("arguments[0].click()", wait_for(lambda: app.script(BUTTON_IN, selector, text),
                                                 what=f"{text!r} in {selector}: {app.text()[:400]!r}"))


def press(app, target):
    """Clicks the element (or the one the selector finds), as the pointer would."""
    app.script("arguments[0].click()", app.css(target) if isinstance(target, str) else target)


class InheritedVault(unittest.TestCase):
    def setUp(self):
        start_service(self)

    def test_read_only_with_copy_to_my_vault_and_export(self):
        owner = new_account(self, self.service, "olive", PASSWORD, enrol=True)
        heir = new_account(self, self.service, "hal", PASSWORD)

        owner.phone.do("save", title="Bank", password="hunter2-secret", uri="https://bank.test")
        owner.phone.do("list", name=LIST)
        owner.phone.do("attach", folder=LIST, title="Deeds", name="deeds.txt",
                       text="The house on Elm Street")
        owner.phone.do("nominate", email=heir.email, delayDays=3)
        heir.phone.do("ask", ownerEmail=owner.email)
        # The owner's three days have passed.
        self.service.sql("UPDATE emergency_requests SET release_at = 0 WHERE kind = 'nominee'")
        heir.phone.do("inherit", ownerEmail=owner.email)

        app = AppPages(self.sandbox, self.service)
        self.addCleanup(app.close)
        app.sign_in(heir.email, PASSWORD, heir.authenticator.next_code)
        tile = f'[aria-label="Passwords, inherited from {owner.email}"]'
        self.assertIn("read-only", app.script("return arguments[0].textContent", app.css(tile)))
        app.shoot("inherited-home")

        # The owner's vault: read-only, and exported whole.
        press(app, tile)
        app.wait_text(f"Inherited from {owner.email}. You can read, download and copy "
                      "everything here, but not change it.")
        self.assertFalse(app.has_control("New list or folder"))
        press_in(app, ".folder-tiles", "Passwords")
        press(app, ".item-row-button")
        app.wait_text("Bank")
        self.assertFalse(app.has_control("Edit"))
        press(app, '[aria-label="Passwords menu"]')
        app.click("Export")
        saved = self.sandbox.home / "Downloads" / "tessalock-Passwords.json"
        exported = json.loads(wait_for(lambda: saved.exists() and saved.read_text() or None,
                                       what=f"{saved}"))
        self.assertEqual(exported["format"], "tessalock-export-1")
        self.assertEqual(exported["owner"], owner.email)
        self.assertEqual(exported["vault"], "Passwords")
        titles = [item["title"] for folder in exported["folders"] for item in folder["items"]]
        self.assertEqual(sorted(titles), ["Bank", "Deeds"])

        # A note with a file, copied out of the owner's vault into the heir's.
        self.all_vaults(app)
        press(app, tile)
        press_in(app, ".folder-tiles", LIST)
        app.script("arguments[0].click()", wait_for(lambda: app.script(ROW, "Deeds"),
                                                    what="the note in the inherited list"))
        app.click("Copy to my vault")
        into = app.field("Copy into")
        app.script("const s = arguments[0];"
                   "s.value = [...s.options].find((o) => o.text === arguments[1]).value;"
                   "s.dispatchEvent(new Event('change', {bubbles: true}));", into, LIST)
        app.shoot("inherited-copy")
        press_in(app, 'form[aria-label="Copy into"]', "Copy")
        notice = wait_for(lambda: re.search(f"Copied to “{LIST}” in (.+)\\.", app.text()),
                          what=f"the copy notice: {app.text()[:400]!r}")

        # The copy and its file are the heir's own.
        self.all_vaults(app)
        app.script("arguments[0].click()", wait_for(
            lambda: app.script(TILE, notice.group(1)), what=f"the tile of {notice.group(1)}"))
        press_in(app, ".folder-tiles", LIST)
        app.script("arguments[0].click()", wait_for(lambda: app.script(ROW, "Deeds"),
                                                    what="the copied note in the own list"))
        self.assertTrue(app.has_control("Edit"))
        download = self.sandbox.home / "Downloads" / "deeds.txt"
        app.script("arguments[0].click()", app.css('[aria-label="Download deeds.txt"]'))
        self.assertEqual(wait_for(lambda: download.exists() and download.read_text() or None,
                                  what=f"{download}"), "The house on Elm Street")

    def all_vaults(self, app):
        app.click("Vaults ▾")
        app.click("All vaults")
        app.wait_text("Search vaults")


if __name__ == "__main__":
    unittest.main()
