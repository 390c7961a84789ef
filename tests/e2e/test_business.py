"""Business features in the real app: an administrator sets them up on
/business, certifies a colleague and signs a policy; the colleague's copy of
the app, open at the same time against the same service, takes the new policy
in when the service's notice arrives."""

import unittest

from app_pages import AppPages
from harness import Sandbox, wait_for
from service_support import PhoneAccount, start_service

PASSWORD = "correct horse battery"


class Person:
    """One account: made by its own test phone, used in its own copy of the app."""

    def __init__(self, case, service, name):
        self.account = PhoneAccount(service, name, PASSWORD)
        case.addCleanup(self.account.close)
        self.email = self.account.email
        self.sandbox = Sandbox()
        case.addCleanup(self.sandbox.close)
        self.app = AppPages(self.sandbox, service)
        case.addCleanup(self.app.close)

    def sign_in(self):
        self.app.sign_in(self.email, PASSWORD, self.account.authenticator.next_code)

    def open_business(self):
        self.app.click("Business")
        self.app.wait_path("/business")


class BusinessFeatures(unittest.TestCase):
    def setUp(self):
        start_service(self, display=False)

    def test_set_up_certify_and_a_policy_that_reaches_a_colleague(self):
        ann = Person(self, self.service, "ann")
        ann.sign_in()
        ann.open_business()
        ann.app.wait_text("Business features give your organisation a key of its own.")
        ann.app.shoot("business-setup")
        ann.app.click("Set up business features")
        ann.app.wait_text("Certifying signs a member’s keys with the organisation key.")
        ann.app.wait_text("None set yet.")

        # Bo joins Ann's organisation (as an accepted invitation would) and signs in once.
        bo = Person(self, self.service, "bo")
        self.service.sql(
            "INSERT INTO tenant_members (account_id, tenant_id) "
            f"SELECT a.id, t.tenant_id FROM accounts a, tenant_members t "
            f"JOIN accounts o ON o.id = t.account_id "
            f"WHERE a.email = '{bo.email}' AND o.email = '{ann.email}'")
        bo.sign_in()
        wait_for(lambda: self.service.value(
            f"SELECT sign_public_key IS NOT NULL FROM accounts WHERE email = '{bo.email}'") == "1",
            what="Bo's signing key, published at the first sign-in")
        bo.open_business()
        bo.app.wait_text("This account does not hold the organisation key, so it can look but "
                         "not sign.")
        bo.app.wait_text("None set yet.")

        # Back on the screen, Ann certifies everyone who can be.
        ann.app.click("Vault")
        ann.app.wait_path("/vault")
        ann.open_business()
        ann.app.wait_text(f"{bo.email} (admin)")
        label = wait_for(lambda: next((text for text in ("Certify 1 member", "Certify 2 members")
                                       if ann.app.has_control(text)), None),
                         what=f"the certify button: {ann.app.text()[:400]!r}")
        ann.app.click(label)
        ann.app.wait_text("Certified ")
        wait_for(lambda: f"{bo.email} (admin) certified" in
                 ann.app.text().replace("\n", " ").replace("\t", " "),
                 what=f"Bo certified: {ann.app.text()[:600]!r}")

        # A new policy, signed in Ann's browser; Bo's open page shows it after the notice.
        ann.app.type("Clear the clipboard after (seconds, 10–300)", "45")
        ann.app.click("Save policy")
        ann.app.wait_text("Policy saved and signed.")
        ann.app.wait_text("Version 1.")
        ann.app.shoot("business-admin")
        ann.app.type("New group", "Operations")
        ann.app.click("Create group")
        ann.app.wait_text("Add to Operations")
        ann.app.script("document.getElementById('business-groups').scrollIntoView()")
        ann.app.shoot("business-groups")
        bo.app.wait_text("Version 1.")
        self.assertEqual(
            bo.app.script("return document.querySelector('#' + CSS.escape([...document"
                          ".querySelectorAll('label')].find((l) => l.textContent.startsWith("
                          "'Clear the clipboard')).htmlFor)).value"), "45")


if __name__ == "__main__":
    unittest.main()
