"""An inherited vault in the real app: the owner named a partner, whose
request the service released; the partner's copy of the app shows the
owner's vault read-only, copies an item out of it and exports it."""

import json
import re
import unittest

from app_pages import AppPages
from harness import Sandbox, wait_for
from service_support import PhoneAccount, ReferenceService

PASSWORD = "correct horse battery"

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


def press(app, selector):
    """Clicks the element the selector finds, as the pointer would."""
    app.script("arguments[0].click()", app.css(selector))


class InheritedVault(unittest.TestCase):
    def setUp(self):
        self.sandbox = Sandbox()
        self.addCleanup(self.sandbox.close)
        self.service = ReferenceService(self.sandbox.root)
        self.addCleanup(self.service.stop)

    def test_read_only_with_copy_to_my_vault_and_export(self):
        owner = PhoneAccount(self.service, "olive", PASSWORD, enrol=True)
        self.addCleanup(owner.close)
        heir = PhoneAccount(self.service, "hal", PASSWORD)
        self.addCleanup(heir.close)

        owner.phone.do("save", title="Bank", password="hunter2-secret", uri="https://bank.test")
        owner.phone.do("nominate", email=heir.email, delayDays=3)
        heir.phone.do("ask", ownerEmail=owner.email)
        # The owner's three days have passed.
        self.service.sql("UPDATE emergency_requests SET release_at = 0 WHERE kind = 'nominee'")
        heir.phone.do("inherit", ownerEmail=owner.email)

        app = AppPages(self.sandbox, self.service)
        self.addCleanup(app.close)
        app.sign_in(heir.email, PASSWORD, heir.authenticator.next_code)
        tile = f'[aria-label="Passwords, inherited from {owner.email}"]'
        app.css(tile)
        self.assertIn("read-only", app.script("return arguments[0].textContent", app.css(tile)))
        app.shoot("inherited-home")
        press(app, tile)
        app.wait_text(f"Inherited from {owner.email}. You can read, download and copy "
                      "everything here, but not change it.")
        self.assertFalse(app.has_control("New list or folder"))

        press_in(app, ".folder-tiles", "Passwords")
        press(app, ".item-row-button")
        app.wait_text("Bank")
        app.click("Copy to my vault")
        into = app.field("Copy into")
        target = wait_for(lambda: app.script(
            "const o = arguments[0].selectedOptions[0]; return o && o.text", into),
            what="a list of the own vault to copy into")
        app.shoot("inherited-copy")
        press_in(app, 'form[aria-label="Copy into"]', "Copy")
        app.wait_text(f"Copied to “{target}” in ")

        press(app, '[aria-label="Passwords menu"]')
        app.click("Export")
        saved = self.sandbox.home / "Downloads" / "tessalock-Passwords.json"
        wait_for(saved.exists, what=f"{saved}")
        exported = json.loads(wait_for(lambda: saved.read_text() or None, what="its bytes"))
        self.assertEqual(exported["format"], "tessalock-export-1")
        self.assertEqual(exported["owner"], owner.email)
        self.assertEqual(exported["vault"], "Passwords")
        titles = [item["title"] for folder in exported["folders"] for item in folder["items"]]
        self.assertEqual(titles, ["Bank"])

        # The copy is the heir's own: it is listed in the heir's vault.
        notice = re.search(r"Copied to “(.+)” in (.+)\.", app.text())
        app.click("Vaults ▾")
        app.click("All vaults")
        app.wait_text("Search vaults")
        app.script("arguments[0].click()", wait_for(
            lambda: app.script(TILE, notice.group(2)), what=f"the tile of {notice.group(2)}"))
        press_in(app, ".folder-tiles", notice.group(1))
        wait_for(lambda: app.script(ROW, "Bank"), what="the copied item in the own list")

if __name__ == "__main__":
    unittest.main()
