"""Administrator recovery in the real app: an administrator turns it on, a
member who agreed forgets the master password, opens the mailed link in a
new copy of the app, reads six words to the administrator and sets a new
password; the member's copy that was signed in all along is signed out."""

import unittest

from app_pages import open_app
from harness import wait_for
from service_support import new_account, start_service
from test_media import page_module

PASSWORD = "correct horse battery"
NEW_PASSWORD = "a brand new staple"
CODE_MISMATCH = ("Those words do not match the ones on their screen. Ask them to read the six "
                 "words again, slowly.")

ME = """
const [origin, done] = arguments;
window.__tessalockHost.fetch(origin + '/api/me', {}).then((r) => done(r.status),
  (error) => done(String(error)));
"""

AGREE = """
const [password, done] = arguments;
recovery.agree(password).then(done, (error) => done('failed: ' + (error.code || error.message)));
"""


class Person:
    """One account, made by its own test phone."""

    def __init__(self, case, service, name):
        self.case = case
        self.service = service
        self.account = new_account(case, service, name, PASSWORD)
        self.email = self.account.email

    def copy(self):
        """A copy of the app of its own, in its own sandbox."""
        return open_app(self.case, self.service)

    def signed_in_copy(self, password=PASSWORD):
        app = self.copy()
        app.sign_in(self.email, password, self.account.authenticator.next_code)
        return app


class AdministratorRecovery(unittest.TestCase):
    def setUp(self):
        start_service(self, display=False, mail=True)

    def recovery_link_to(self, email):
        return self.service.mailed_link(email, r"/recover/[\w-]+")

    def open_business(self, app):
        app.click("Vault")
        app.wait_path("/vault")
        app.click("Business")
        app.wait_path("/business")
        app.wait_text("Administrator recovery")

    def test_a_member_gets_back_in_with_six_words_read_to_an_admin(self):
        ann = Person(self, self.service, "ann")
        mo = Person(self, self.service, "mo")
        admin = ann.signed_in_copy()
        admin.click("Business")
        admin.wait_path("/business")
        admin.click("Set up business features")
        admin.wait_text("Certifying signs a member’s keys with the organisation key.")

        # Mo joins Ann's organisation as a member (as an accepted invitation would).
        self.service.sql(
            "INSERT INTO tenant_members (account_id, tenant_id) "
            "SELECT a.id, t.tenant_id FROM accounts a, tenant_members t "
            "JOIN accounts o ON o.id = t.account_id "
            f"WHERE a.email = '{mo.email}' AND o.email = '{ann.email}'")
        self.service.sql(f"UPDATE accounts SET role = 'member' WHERE email = '{mo.email}'")

        self.open_business(admin)
        # The switch waits for the organisation's signing key, which the page
        # loads after setting up; a click on it before then does nothing. The
        # member list above it loads on its own and pushes it down when it
        # comes, so a click before then can land beside the switch.
        admin.wait_text(mo.email)
        wait_for(lambda: admin.script(
            "return [...document.querySelectorAll('button')].some((b) => !b.disabled &&"
            " b.textContent.trim() === 'Turn on administrator recovery')"),
            what="the administrator recovery switch enabled")
        admin.click("Turn on administrator recovery")
        admin.wait_text("Administrator recovery is on. Members are asked the next time they "
                        "open Tessalock.")

        # Mo agrees in the copy of the app Mo uses every day.
        everyday = mo.signed_in_copy()
        everyday.script(page_module("tests/e2e/recovery_page.ts", "recovery")
                        + "window.recovery = recovery;")
        self.assertIs(everyday.driver.async_script(AGREE, PASSWORD), True)

        # Ann starts the recovery of Mo.
        self.open_business(admin)
        choice = admin.css("select[aria-label=Recover]")
        wait_for(lambda: admin.script(
            "return [...arguments[0].options].some((o) => o.text === arguments[1])",
            choice, mo.email), what=f"{mo.email} among those who agreed")
        admin.script("const s = arguments[0];"
                     "s.value = [...s.options].find((o) => o.text === arguments[1]).value;"
                     "s.dispatchEvent(new Event('change', {bubbles: true}));", choice, mo.email)
        admin.click("Start recovery")
        admin.wait_text("The recovery link was emailed. When they call with six words, enter "
                        "them below.")
        admin.wait_text("waiting for them to open the link")

        # Mo opens the mailed link in a new copy and proves the authenticator code.
        fresh = mo.copy()
        fresh.wait_text("Create a vault")
        fresh.navigate(self.recovery_link_to(mo.email))
        fresh.wait_text("Recover your account")
        fresh.wait_text(f"Your administrator started a recovery of {mo.email}.")
        code = mo.account.authenticator.next_code()
        fresh.type("The code from your authenticator app", f"{code[:3]} {code[3:]}")
        fresh.click("Continue")
        fresh.wait_text("Read these six words to your administrator, by phone or in person.")
        words = wait_for(lambda: fresh.script(
            "const w = document.querySelector('[aria-label=\"Recovery words\"]');"
            "return w && w.textContent.trim()"), what="the six words")
        self.assertEqual(len(words.split()), 6)
        fresh.wait_text("Waiting for your administrator to enter them…")
        fresh.shoot("recovery-words")

        # Ann types what Mo reads out: a wrong word first.
        self.open_business(admin)
        admin.wait_text("The six words they read to you")
        wrong = words.split()
        wrong[2] = "zebra" if wrong[2] != "zebra" else "apple"
        admin.type("The six words they read to you", " ".join(wrong))
        admin.click("Unlock their account")
        admin.wait_alert(CODE_MISMATCH)
        section = admin.css("section[aria-labelledby=business-recovery]")
        admin.script("arguments[0].scrollIntoView()", section)
        admin.shoot("recovery-mismatch", section)
        admin.type("The six words they read to you", words.upper())
        admin.click("Unlock their account")
        admin.wait_text(f"{mo.email} can now choose a new master password on their device.")

        # Mo's new copy takes the key and sets a new password.
        fresh.wait_text("Your administrator unlocked your account. Choose a new master password.")
        fresh.type("New password (at least 10 characters)", NEW_PASSWORD)
        fresh.type("New password again", NEW_PASSWORD)
        fresh.click("Set new password")
        fresh.wait_text("Your master password was reset. Every other device was signed out.")
        fresh.shoot("recovery-done")

        # The copy Mo used every day is signed out.
        # Its session is over, and the service told it that its device went.
        self.assertEqual(everyday.driver.async_script(ME, self.service.origin), 401)
        everyday.wait_text("This browser was removed from your devices.")
        everyday.shoot("recovery-other-copy")

        fresh.click("Sign in")
        fresh.sign_in(mo.email, NEW_PASSWORD, mo.account.authenticator.next_code)
        self.assertEqual(self.service.value(
            f"SELECT state FROM recovery_requests r JOIN accounts a ON a.id = r.account_id "
            f"WHERE a.email = '{mo.email}'"), "done")


if __name__ == "__main__":
    unittest.main()
