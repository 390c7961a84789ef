"""A household in the real app: an admin invites someone from the settings
page; the invited person follows the link from the mail drop in a copy of
the app of their own, signs up with it, and shows up on the admin's panel as
a member."""

import time
import unittest

from app_pages import open_app
from harness import wait_for
from service_support import Authenticator, new_account, start_service

PASSWORD = "correct horse battery"


class Household(unittest.TestCase):
    def setUp(self):
        start_service(self, display=False, mail=True)

    def app(self):
        return open_app(self, self.service)

    def link_mailed_to(self, email):
        return self.service.mailed_link(email, r"/join\?token=[\w-]+")

    def test_an_admin_invites_a_member_who_joins_with_the_link(self):
        account = new_account(self, self.service, "ann", PASSWORD)
        ann_email = account.email
        bo_email = f"bo{time.monotonic_ns()}@example.org"

        ann = self.app()
        ann.sign_in(ann_email, PASSWORD, account.authenticator.next_code)
        ann.click("Settings")
        ann.wait_path("/settings")
        ann.click("Family and recovery")
        ann.wait_text(f"{ann_email} (admin, you)")
        self.assertEqual(
            ann.script("return document.querySelector('section.household select').value"), "member")
        ann.type("Invite by email", bo_email.upper())
        ann.click("Send invitation")
        ann.wait_text(f"Invitation sent to {bo_email}. The link works once, for 7 days.")
        ann.wait_text("Waiting to join")
        ann.wait_text(f"{bo_email} (member), until ")
        ann.shoot("household-invited")

        # Bo opens the link from the mail drop in a copy of the app of his own.
        link = self.link_mailed_to(bo_email)
        bo = self.app()
        bo.wait_text("Create a vault")
        bo.navigate(link)
        bo.wait_text(f"Join {ann_email} on Tessalock")
        bo.wait_text("You will have a vault of your own")
        self.assertEqual(bo.script("return arguments[0].value", bo.field("Email")), bo_email)
        bo.type("Password (at least 10 characters)", PASSWORD)
        bo.type("Password again", PASSWORD)
        bo.click("Join")
        bo.wait_text("Set up your authenticator")
        secret = bo.script("return document.querySelector('code').textContent")
        code = Authenticator(secret).next_code()
        bo.type("6-digit code from the app", code)
        bo.click("Confirm")
        bo.make_kit()
        bo.wait_path("/vault")

        # The link is spent; Bo is a member of Ann's household.
        self.assertEqual(self.service.value("SELECT count(*) FROM household_invites"), "0")
        self.assertEqual(self.service.value(
            "SELECT a.role || ' ' || (t.tenant_id = o.tenant_id) FROM accounts a "
            "JOIN tenant_members t ON t.account_id = a.id, tenant_members o "
            f"JOIN accounts oa ON oa.id = o.account_id "
            f"WHERE a.email = '{bo_email}' AND oa.email = '{ann_email}'"), "member 1")

        ann.click("Vault")
        ann.wait_path("/vault")
        ann.click("Settings")
        ann.wait_path("/settings")
        ann.click("Family and recovery")
        select = ann.field(f"Role of {bo_email}")
        wait_for(lambda: ann.script("return arguments[0].value", select) == "member",
                 what="Bo's role select")
        self.assertNotIn("Waiting to join", ann.text())
        self.assertNotIn("hasn't finished signing up", ann.text())
        ann.shoot("household-member", ann.css("section.household"))


if __name__ == "__main__":
    unittest.main()
