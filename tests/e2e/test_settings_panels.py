"""The devices tab of the settings in the real app: the activity log lists
the sign-in just made and pages back through older entries with "Older",
and a device of the account is removed from the table."""

import time
import unittest

from app_pages import open_app
from harness import wait_for
from service_support import start_with_account

PASSWORD = "correct horse battery"
SEEDED = 250


class SettingsPanels(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.account = start_with_account(cls, "ann", PASSWORD)

    def setUp(self):
        self.app = open_app(self, self.service, self.sandbox)

    def rows(self):
        return self.app.script(
            "return [...document.querySelectorAll('.activity-table tbody tr')]"
            ".map((row) => row.cells[1].textContent)")

    def test_activity_and_devices(self):
        account_id = self.service.value(f"SELECT id FROM accounts WHERE email = '{self.email}'")
        # Older entries than anything this sign-in records, oldest first.
        past = int(time.time() * 1000) - 86_400_000
        values = ", ".join(f"('{account_id}', NULL, 'seed.{n}', '{{}}', {past + n})"
                           for n in range(SEEDED))
        self.service.sql("INSERT INTO audit_events (account_id, device_id, action, detail, "
                         f"received_at) VALUES {values}")

        app = self.app
        app.sign_in(self.email, PASSWORD, self.account.authenticator.next_code)
        # The app registers its own device once signed in; the log is read after that.
        wait_for(lambda: self.service.value(
            "SELECT count(*) FROM audit_events WHERE account_id = "
            f"'{account_id}' AND action = 'device.added'") == "2", what="the app's own device")
        app.navigate("/settings")
        app.click("Devices")
        app.wait_text("Your devices")
        app.wait_text("Test phone")
        wait_for(lambda: len(self.rows()) == 200, what="the first page of the activity")
        self.assertIn("Signed in", self.rows()[:5])
        app.shoot("settings-devices")

        app.click("Older")
        wait_for(lambda: "seed.0" in self.rows(), what="the older page")
        # Both pages together: every entry of the account, the sign-in's own included.
        self.assertEqual(len(self.rows()), int(self.service.value(
            f"SELECT count(*) FROM audit_events WHERE account_id = '{account_id}'")))
        self.assertFalse(app.has_control("Older"))

        app.script("document.querySelector('[aria-label=\"Remove Test phone\"]').click()")
        app.wait_text("Remove? If it was lost or stolen, change your password too")
        app.click("Yes, remove")
        wait_for(lambda: "Test phone" not in app.text(), what="the phone to leave the table")
        revoked = self.service.value(
            f"SELECT count(*) FROM devices WHERE account_id = '{account_id}' "
            "AND platform = 'ios' AND revoked_at IS NOT NULL")
        self.assertEqual(revoked, "1")

        app.click("Family and recovery")
        app.wait_text("You have no emergency kit.")
        app.wait_text("Nominated partner")
        app.shoot("settings-family")


if __name__ == "__main__":
    unittest.main()
