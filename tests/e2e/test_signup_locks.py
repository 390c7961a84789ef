"""New accounts and vault locks in the real app: the sign-up wizard from
/signup to the vault with its first emergency kit, invitations for a
beneficiary and while signed in, and the vault locks panel with the merge of
duplicate vaults."""

import json
import time
import unittest

from app_pages import app_with_account, open_app
from harness import wait_for
from service_support import Authenticator, new_account, start_service

PASSWORD = "correct horse battery"
PROGRESS = ("return [...document.querySelectorAll('[aria-label=\"Signup progress\"] li')]"
            ".map((li) => li.textContent.trim())")
DEFAULT_FOLDERS = ["Passwords", "Money", "Medical", "Documents & IDs", "People to contact",
                   "Letters"]
CHECKLIST_LISTS = 15


class NewAccounts(unittest.TestCase):
    def setUp(self):
        start_service(self, display=False, mail=True)

    def app(self):
        return open_app(self, self.service)

    def folders_of(self, email, nested=False):
        """How many folders the account's vaults hold at the top, or under another."""
        return int(self.service.value(
            "SELECT count(*) FROM folders f JOIN vaults v ON v.id = f.vault_id "
            f"JOIN accounts a ON a.id = v.created_by WHERE a.email = '{email}' "
            f"AND f.parent_id IS {'NOT ' if nested else ''}NULL"))

    def link_mailed_to(self, email):
        return self.service.mailed_link(email, r"/join\?token=[\w-]+")

    def invite(self, app, email, role_value):
        app.click("Family and recovery")
        app.wait_text("(admin, you)")
        app.type("Invite by email", email)
        app.script("const s = arguments[0]; s.value = arguments[1];"
                   "s.dispatchEvent(new Event('change', {bubbles: true}));",
                   app.field("As"), role_value)
        app.click("Send invitation")
        app.wait_text(f"Invitation sent to {email}.")
        return self.link_mailed_to(email)

    def test_the_wizard_from_signup_to_the_vault(self):
        app = self.app()
        email = f"dee{time.monotonic_ns()}@example.org"
        app.start_sign_up(email, PASSWORD)

        app.wait_text("Set up your authenticator")
        self.assertEqual(app.script(PROGRESS), ["✓ Account", "2 Authenticator",
                                                "3 Emergency kit"])
        secret = app.script("return document.querySelector('.totp-key code').textContent")
        app.shoot("signup-authenticator")
        app.type("6-digit code from the app",
                 Authenticator(secret).next_code)
        app.click("Confirm")

        app.wait_text("If you can't open your vault, who can?")
        self.assertEqual(app.script(PROGRESS), ["✓ Account", "✓ Authenticator",
                                                "3 Emergency kit"])
        app.shoot("signup-kit")
        # Behind the wide card the scene is framed as the window is, however tall the page.
        self.assertEqual(app.script(
            "const scene = document.querySelector('canvas.signin-background');"
            "return [scene.clientWidth, scene.clientHeight]"),
            app.script("return [innerWidth, innerHeight]"))
        # No vault exists before the kit is made.
        self.assertEqual(self.folders_of(email), 0)
        app.make_kit()
        app.wait_path("/vault")

        downloads = app.sandbox.home / "Downloads"
        pdfs = wait_for(lambda: (found := sorted(downloads.glob("*.pdf"))) and len(found) == 3
                        and found, what="the kit's PDFs")
        self.assertTrue(all(path.read_bytes()[:5] == b"%PDF-" for path in pdfs))
        # The default folders and the checklist's folder, which holds its lists.
        self.assertEqual(self.folders_of(email), len(DEFAULT_FOLDERS) + 1)
        self.assertEqual(self.folders_of(email, nested=True), CHECKLIST_LISTS)
        app.click("My vault")
        for name in DEFAULT_FOLDERS:
            app.wait_text(name)
        app.shoot("signup-vault")

    def test_invitations_for_a_beneficiary_and_while_signed_in(self):
        account = new_account(self, self.service, "ann", PASSWORD)
        ann = self.app()
        ann.sign_in(account.email, PASSWORD, account.authenticator.next_code)
        ann.click("Settings")
        ann.wait_path("/settings")
        bo_email = f"bo{time.monotonic_ns()}@example.org"
        link = self.invite(ann, bo_email, "beneficiary")

        bo = self.app()
        bo.wait_text("Create a vault")
        bo.navigate(link)
        bo.wait_text(f"Join {account.email} on Tessalock")
        bo.wait_text("You will receive what people share with you, and what is left to you. "
                     "It is free.")
        email = bo.field("Email")
        self.assertEqual(bo.script("return [arguments[0].value, arguments[0].readOnly]", email),
                         [bo_email, True])
        bo.shoot("join-beneficiary")
        bo.type("Password (at least 10 characters)", PASSWORD)
        bo.type("Password again", PASSWORD)
        bo.click("Join")
        bo.wait_text("Set up your authenticator")
        self.assertEqual(bo.script(PROGRESS), ["✓ Account", "2 Authenticator"])
        secret = bo.script("return document.querySelector('.totp-key code').textContent")
        bo.type("6-digit code from the app",
                Authenticator(secret).next_code)
        bo.click("Confirm")
        bo.wait_path("/vault")
        self.assertNotIn("If you can't open your vault, who can?", bo.text())

        # An invitation opened by a signed-in app (here locked) asks to sign out and makes
        # nothing.
        cy_email = f"cy{time.monotonic_ns()}@example.org"
        ann.navigate("/settings")
        link = self.invite(ann, cy_email, "member")
        accounts = self.service.value("SELECT count(*) FROM accounts")
        ann.click("Lock")
        wait_for(lambda: not ann.has_control("Lock"), what="the unlock page")
        ann.navigate(link)
        ann.wait_text(f"You are signed in as {account.email}. An invitation creates a new "
                      "account, so sign out first, then open the link again.")
        self.assertTrue(ann.has_control("Sign out"))
        ann.shoot("join-signed-in")
        self.assertEqual(self.service.value("SELECT count(*) FROM accounts"), accounts)
        self.assertEqual(self.service.value(
            f"SELECT count(*) FROM household_invites WHERE email = '{cy_email}'"), "1")


class VaultLocks(unittest.TestCase):
    def setUp(self):
        app_with_account(self, "ann", PASSWORD)

    def vault_ids(self):
        return self.service.value(
            "SELECT group_concat(v.id) FROM vaults v JOIN accounts a ON a.id = v.created_by "
            f"WHERE a.email = '{self.account.email}' AND v.kind = 'personal'").split(",")

    def test_duplicate_vaults_merge_and_a_lock_time_is_saved(self):
        made = self.account.phone.do("duplicate", titles=["Lease", "Insurance", "Doctor"])
        app = self.app
        app.sign_in(self.account.email, PASSWORD, self.account.authenticator.next_code)
        app.navigate("/settings")
        app.wait_text("Vault locks")
        app.wait_text("Duplicate vaults. You have more than one vault named “My vault” (2).")

        app.click("Merge duplicate vaults")
        app.click("Yes, merge and delete the extra vaults")
        app.wait_text("Merged 1 duplicate vault, moved 0 items. A backup file of each was saved "
                      "before anything was deleted.")
        app.shoot("vault-locks-merged")
        self.assertEqual(self.vault_ids(), [made["keptId"]])
        backup = (self.sandbox.home / "Downloads"
                  / f"tessalock-backup-My vault-{made['copyId'][:8]}.json")
        record = json.loads(wait_for(backup.exists, what="the backup file") and backup.read_text())
        self.assertEqual(record, {"format": "tessalock-export-1", "vault": "My vault",
                                  "owner": None, "folders": [{
                                      "id": record["folders"][0]["id"], "parentId": None,
                                      "name": "Letters", "items": []}]})

        # One vault of that name is left; its lock time is saved.
        minutes = "Lock My vault after (minutes)"
        wait_for(lambda: app.script("return document.querySelectorAll("
                                    "'[aria-label=\"' + arguments[0] + '\"]').length",
                                    minutes) == 1, what="one row for My vault")
        app.type(minutes, "43201")
        app.click("Save")
        app.wait_text("Lock times are between 1 minute and 30 days (43200 minutes).")
        app.type(minutes, "90")
        wait_for(lambda: app.script("return arguments[0].options[0].text",
                                    app.field("Quick lock time for My vault")) == "90 minutes",
                 what="the quick pick to read 90 minutes")
        app.click("Save")
        app.wait_text("Saved")
        app.shoot("vault-locks")
        app.navigate("/vault")
        app.navigate("/settings")
        wait_for(lambda: app.script("return arguments[0].value", app.field(minutes)) == "90",
                 what="the saved lock time")


if __name__ == "__main__":
    unittest.main()
