"""The sharing panels of the vault page between three accounts, each in its own
copy of the app against one service: a list shared from the Share panel reaches
the other account, both see the same safety code, checking it marks the person
checked, and stopping the share takes the list away. In a shared vault a member
added and then removed loses the vault, which gets a new key."""

import os
import unittest
from pathlib import Path

from app_pages import open_app
from harness import wait_for
from service_support import new_account, start_service

PASSWORD = "correct horse battery"

WORDS = "return [...document.querySelectorAll('.safety-words li')].map((e) => e.textContent)"

BADGE = """
const [email] = arguments;
const row = [...document.querySelectorAll('.sharing-people > li')]
  .find((li) => li.textContent.includes(email));
return row ? row.querySelector('.badge').textContent : null;
"""


class SharingPanelsSuite(unittest.TestCase):
    def setUp(self):
        start_service(self, display=False)
        self.accounts = {name: new_account(self, self.service, name, PASSWORD)
                         for name in ("ann", "bo", "cy")}
        self.shots = os.environ.get("TESSALOCK_SHOTS")

    def open_app(self, name):
        account = self.accounts[name]
        app = open_app(self, self.service)
        app.sign_in(account.email, PASSWORD, account.authenticator.next_code)
        app.wait_text("Search vaults")
        return app

    def shot(self, app, name, selector="[role=dialog]"):
        """Keeps a picture of a panel when a folder for them is named."""
        if self.shots:
            app.script("arguments[0].scrollIntoView()", app.css(selector))
            Path(self.shots, f"{name}.png").write_bytes(app.screenshot())

    def open_tile(self, app, caption):
        app.script("[...document.querySelectorAll('button.vault-tile')]"
                   ".find((b) => b.textContent.includes(arguments[0])).click()", caption)

    def tiles(self, app):
        return app.script("return [...document.querySelectorAll('button.vault-tile')]"
                          ".map((b) => b.textContent)")

    def has_tile(self, app, name):
        return any(tile.startswith(name) for tile in self.tiles(app))

    def words(self, app):
        return wait_for(lambda: (lambda found: found if len(found) == 12 else None)(
            app.script(WORDS)), what="the 12 words of the safety code")

    def test_a_list_shared_checked_and_stopped_then_a_vault_member_added_and_removed(self):
        bo_email = self.accounts["bo"].email
        cy_email = self.accounts["cy"].email
        ann = self.open_app("ann")
        ann.new_vault("Home")
        ann.new_list("Trips")

        # Ann shares the list from its Share panel, without checking the words yet.
        ann.click("Share")
        ann.wait_text("Share “Trips”")
        ann.wait_text("Nobody yet.")
        ann.type("Their email", bo_email)
        ann.click("Next")
        self.words(ann)
        self.shot(ann, "share-panel-words")
        ann.click("Share now, check later")
        ann.wait_text(f"{bo_email} (read)")
        self.assertEqual(ann.script(BADGE, bo_email), "not checked")

        bo = self.open_app("bo")
        bo.wait_text("Shared with me (1)")
        self.open_tile(bo, "Shared with me")
        bo.wait_text("Open Shared with me")
        bo.type("Master password", PASSWORD)
        bo.click("Open")
        bo.click_css(".folder-tile[title='Trips']")
        bo.wait_text(f"Shared with you by {self.accounts['ann'].email}")
        bo.click("Safety code")
        bo.wait_text(f"Read these words to {self.accounts['ann'].email}")
        bo_words = self.words(bo)
        self.shot(bo, "safety-code-panel")

        ann.click("Check safety code")
        self.assertEqual(self.words(ann), bo_words)
        ann.click("The words match")
        wait_for(lambda: ann.script(BADGE, bo_email) == "checked",
                 what=f"Bo checked: {ann.text()[:400]!r}")
        self.shot(ann, "share-panel-checked")

        # Stopping the share re-keys the list, and Bo's copy loses it.
        ann.click("Remove")
        ann.click(f"Stop sharing with {bo_email}")
        ann.wait_text("Nobody yet.")
        wait_for(lambda: "Trips" not in bo.text(),
                 what=f"the list gone from Bo's page: {bo.text()[:300]!r}")

        # A shared vault: Cy is added, then removed, and the vault key moves on.
        ann.click("Close")
        ann.menu("Home", "Share this vault")
        ann.click("Make it shared")
        ann.wait_text("Members of “Home”")
        before = int(self.service.value("SELECT key_version FROM vaults WHERE kind = 'shared'"))
        ann.type("Their email", cy_email)
        ann.click("Next")
        self.words(ann)
        ann.click("Add now, check later")
        ann.wait_text(f"{cy_email} (member)")
        self.shot(ann, "members-panel")
        ann.fits(self, "members-panel")

        cy = self.open_app("cy")
        wait_for(lambda: self.has_tile(cy, "Home"), what=f"the shared vault on Cy's page: {self.tiles(cy)}")

        ann.click_within(".sharing-people > li", cy_email, "Remove")
        ann.click(f"Remove {cy_email}")
        wait_for(lambda: cy_email not in ann.text(), what=f"Cy gone: {ann.text()[:400]!r}")
        ann.wait_text("Members of “Home”")
        after = int(self.service.value("SELECT key_version FROM vaults WHERE kind = 'shared'"))
        self.assertGreater(after, before)
        # The reopened vault still reads its list under the new key.
        ann.wait_text("Trips")

        # Cy signs in again and the vault is no longer there.
        again = self.open_app("cy")
        again.wait_text("Shared with me")
        self.assertFalse(self.has_tile(again, "Home"), self.tiles(again))


if __name__ == "__main__":
    unittest.main()
