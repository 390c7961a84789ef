"""The password health check in the real app, tried as a new user would: the
account's logins are saved by another device, the user signs in, opens
/health and checks. The reference service answers the breach range requests
and records what each one carried."""

import json
import unittest

from app_pages import AppPages
from harness import Sandbox, wait_for
from service_support import ReferenceService, new_account

PASSWORD = "correct horse battery"
SHARED = "Maple-Orbit-Quartz-71"
LOGINS = [
    {"title": "Bank", "password": SHARED},
    {"title": "Mail", "password": SHARED},
    {"title": "Forum", "password": "bluebird1988"},
    # Among the most common passwords, which the reference service knows.
    {"title": "Old site", "password": "dragon"},
    {"title": "Code host", "password": "vK9#pL2$wQ7!zR", "uri": "https://github.com/login"},
]
UNREACHABLE = ("Have I Been Pwned could not be reached, so nothing was checked for breaches. "
               "Try again later.")

SECTIONS = """
return [...document.querySelectorAll('.health-section')].map((section) => [
  section.querySelector('h2').textContent,
  [...section.querySelectorAll('li button')].map((button) => button.textContent),
]);
"""


class HealthJourney(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sandbox = Sandbox()
        cls.addClassCleanup(cls.sandbox.close)
        cls.fail_switch = cls.sandbox.root / "range-fails"
        cls.range_log = cls.sandbox.root / "range.log"
        cls.service = ReferenceService(
            cls.sandbox.root,
            TESSALOCK_SERVICE_RANGE_FAIL_WHILE=str(cls.fail_switch),
            TESSALOCK_SERVICE_RANGE_LOG=str(cls.range_log))
        cls.addClassCleanup(cls.service.stop)
        account = new_account(cls, cls.service, "hal", PASSWORD, enrol=True)
        cls.phone, cls.email = account.phone, account.email
        for login in LOGINS:
            cls.phone.do("save", **login)

        cls.app = AppPages(cls.sandbox, cls.service,
                           args=(f"--range-origin={cls.service.origin}",))
        cls.addClassCleanup(cls.app.close)
        cls.app.sign_in(cls.email, PASSWORD, account.authenticator.next_code)

    def range_requests(self):
        if not self.range_log.exists():
            return []
        return [json.loads(line) for line in self.range_log.read_text().splitlines()]

    def check(self, button):
        app = self.app
        wait_for(lambda: app.script("return !arguments[0].disabled", app.control(button)), 60,
                 what=f"{button!r} to be enabled")
        app.click(button)
        wait_for(lambda: "checked:" in app.text() and "Checking" not in app.text(), 120,
                 what=f"the check to finish: {app.text()[:400]!r}")

    def test_health_of_the_seeded_logins(self):
        app = self.app
        app.navigate("/health")
        app.wait_text("Password health")
        app.wait_text("This asks Have I Been Pwned (https://haveibeenpwned.com) about the first 5")
        self.check("Check my passwords")
        app.wait_text("5 logins checked: 1 breached, 2 reused, 2 weak, 1 could use two-factor.")
        self.assertNotIn("Breaches were not checked.", app.text())
        self.assertEqual(app.script(SECTIONS), [
            ["Breached (1)", ["Old site"]],
            ["Reused (2)", ["Bank", "Mail"]],
            ["Weak (2)", ["Forum", "Old site"]],
            ["Two-factor available (1)", ["Code host"]],
        ])
        self.assertIn("Code host · Passwords · GitHub offers one-time codes", app.text())
        self.app.shoot("health")
        self.app.fits(self, "health")

        # Only prefixes left, padded and without the App's session cookie.
        seen = self.range_requests()
        self.assertGreaterEqual(len(seen), 1)
        self.assertLessEqual(len(seen), 4)
        for request in seen:
            self.assertRegex(request["prefix"], r"^[0-9A-F]{5}$")
            self.assertEqual(request["addPadding"], "true")
            self.assertFalse(request["cookie"])
            self.assertFalse(request["referer"])

        # The breach service failing: the notice, and no breach shown.
        self.fail_switch.write_text("")
        try:
            self.check("Check again")
            app.wait_alert(UNREACHABLE)
            self.assertIn("0 breached", app.text())
            self.assertNotIn("Breached (", app.text())
            self.app.shoot("health-unreachable")
        finally:
            self.fail_switch.unlink()

        # The organisation turns the breach check off: nothing is sent.
        before = len(self.range_requests())
        self.phone.do("policy", clipClearSeconds=30, hibp=False)
        app.wait_text("Your organisation has turned off checking for breaches.")
        self.check("Check again")
        app.wait_text("Breaches were not checked.")
        self.assertEqual(len(self.range_requests()), before)

        # A title opens its item in the passwords screen, with its hints.
        app.click("Code host")
        app.wait_path("/passwords")
        app.wait_text("GitHub offers one-time codes.")


if __name__ == "__main__":
    unittest.main()
