"""Sharing between two accounts, each in its own copy of the app against one
service: a folder that one account shares reaches the other under "Shared with
me", and stopping the share on the shares screen takes it away again once the
service's notice arrives. The share itself is made by a small program on the
web client's core, in place of the sharing panel."""

import unittest

from app_pages import open_app
from harness import wait_for
from service_support import new_account, start_service

PASSWORD = "correct horse battery"


class SharingSuite(unittest.TestCase):
    def setUp(self):
        start_service(self)
        self.ann = new_account(self, self.service, "ann", PASSWORD)
        self.bo = new_account(self, self.service, "bo", PASSWORD)

    def open_app(self, account):
        app = open_app(self, self.service)
        app.sign_in(account.email, PASSWORD, account.authenticator.next_code)
        return app

    def test_a_shared_folder_reaches_the_other_account_and_leaves_it_when_revoked(self):
        bo = self.open_app(self.bo)
        bo.wait_text("Shared with me")
        self.assertNotIn("Shared with me (", bo.text())

        self.ann.phone.do("share", email=self.bo.email, folder="Money", access="read")
        bo.wait_text("Shared with me (1)")
        # The unit of what others share opens with the master password, as any closed unit.
        bo.script("[...document.querySelectorAll('button.vault-tile')]"
                  ".find((b) => b.textContent.includes('Shared with me')).click()")
        bo.wait_text("Open Shared with me")
        bo.type("Master password", PASSWORD)
        bo.click("Open")
        bo.wait_text("Money")

        ann = self.open_app(self.ann)
        ann.click("Shares")
        ann.wait_path("/shares")
        ann.wait_text(f"{self.bo.email} (read)")
        self.assertIn("Money in My vault", ann.text())
        ann.shoot("shares")
        ann.fits(self, "shares")
        ann.click("Revoke")
        ann.click(f"Stop sharing with {self.bo.email}")
        ann.wait_text(f"Stopped sharing “Money” with {self.bo.email}.")
        ann.wait_text("You are not sharing anything.")

        # The notice reaches Bo's copy, which reads what is shared with it again.
        wait_for(lambda: "Money" not in bo.text(),
                 what=f"the folder gone from Bo's page: {bo.text()[:300]!r}")


if __name__ == "__main__":
    unittest.main()
