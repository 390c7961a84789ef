"""The settings screen in the real app: every tab with its panels, the
emergency path, deleting the account and keeping it, and a suspended account."""

import unittest

from app_pages import app_with_account
from harness import wait_for

PASSWORD = "correct horse battery"

# Each tab with the headings of panels every account sees, in order (some
# show only for an organisation). Passkeys stay hidden: the web view offers no
# WebAuthn.
TABS = [
    ("Security", ["Password", "Vault locks", "Safety codes"]),
    ("Family and recovery", ["Emergency access", "Household"]),
    ("Codes", ["Import codes from another app"]),
    ("Devices", ["Sign in with your phone", "Devices", "Activity"]),
    ("Account", ["Your account", "Delete account"]),
    ("About", ["About"]),
]
ALL = [heading for _, headings in TABS for heading in headings]

HEADINGS = "return [...document.querySelectorAll('#settings-panel h2')].map((h) => h.textContent)"
SELECTED = "return document.querySelector('[role=tab][aria-selected=true]')?.textContent"


class Settings(unittest.TestCase):
    def setUp(self):
        app_with_account(self, "ann", PASSWORD)

    def sign_in_to_settings(self):
        app = self.app
        app.sign_in(self.account.email, PASSWORD, self.account.authenticator.next_code)
        app.click("Settings")
        app.wait_path("/settings")

    def test_every_tab_shows_its_panels(self):
        app = self.app
        self.sign_in_to_settings()
        self.assertEqual(app.script(SELECTED), "Security")
        # The web view cannot make passkeys, so their panel stays out.
        self.assertFalse(app.script("return typeof PublicKeyCredential === 'function'"
                                    " && !!navigator.credentials?.create"))
        for title, headings in TABS:
            app.click(title)
            wait_for(lambda: [h for h in app.script(HEADINGS) if h in ALL] == headings,
                     what=f"the panels of {title}: {app.script(HEADINGS)}")
            self.assertEqual(app.path(), "/settings")
            self.assertNotIn("Passkeys", app.script(HEADINGS))
            name = f"settings-{title.split()[0].lower()}"
            app.shoot(name)
            self.app.fits(self, name)
        app.wait_text("Offline copy: not kept in this browser yet. Reload once while online.")
        app.click("Account")
        app.wait_text(f"Signed in as {self.account.email}.")

        app.navigate("/settings/emergency")
        wait_for(lambda: app.script(SELECTED) == "Family and recovery",
                 what="the family tab first")
        app.wait_text("Emergency access")

    def test_deletion_with_the_code_signs_out_and_signing_in_keeps_the_account(self):
        app = self.app
        self.sign_in_to_settings()
        app.click("Account")
        app.click("Delete my account…")
        app.type("Master password", PASSWORD)
        app.type("Code from your authenticator app", self.account.authenticator.next_code)
        app.script("document.querySelector('#delete input[type=checkbox]').click()")
        app.click("Delete my account")
        app.wait_path("/login")
        app.wait_text("Your account will be deleted on ")
        app.wait_text("Sign in before then to keep it.")
        email = self.account.email
        self.assertNotEqual(
            self.service.value(f"SELECT deletion_due_at FROM accounts WHERE email = '{email}'"), "")
        # The phone that signed the account up was signed out with everything else.
        self.assertEqual(self.service.value(
            "SELECT count(*) FROM devices d JOIN accounts a ON a.id = d.account_id "
            f"WHERE a.email = '{email}' AND d.revoked_at IS NULL"), "0")

        app.send_sign_in(email, PASSWORD, self.account.authenticator.next_code)
        app.wait_text("This account is being deleted")
        app.wait_text(f"Signed in as {email}.")
        app.shoot("deletion-pending")
        app.click("Keep my account")
        wait_for(lambda: "This account is being deleted" not in app.text(),
                 what="the app after keeping the account")
        self.assertEqual(
            self.service.value(f"SELECT deletion_due_at IS NULL FROM accounts WHERE email = '{email}'"),
            "1")

    def test_a_suspended_account_sees_its_page(self):
        app = self.app
        email = self.account.email
        self.service.sql(f"UPDATE accounts SET suspended = 1 WHERE email = '{email}'")
        app.wait_text("Create a vault")
        app.send_sign_in(email, PASSWORD, self.account.authenticator.next_code)
        app.wait_text("Your account is suspended")
        app.wait_text("Nobody is trying to open your vault.")
        app.wait_text(f"Signed in as {email}.")
        app.shoot("suspended")
        app.click("Sign out")
        app.wait_path("/login")


if __name__ == "__main__":
    unittest.main()
