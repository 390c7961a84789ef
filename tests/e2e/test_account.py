"""Sign-up, sign-in, lock, unlock and sign-out in the real app, by clicks and
typed text, each suite against its own reference service."""

import re
import subprocess
import tempfile
import time
import unittest
import urllib.parse

from app_pages import open_app
from harness import CEILING, wait_for
from service_support import Authenticator, Phone, start_service

PASSWORD = "correct horse battery"
OFFLINE = "Cannot reach Tessalock. Check your internet connection and try again."
BAD_CREDENTIALS = "That email and password do not match an account."
BAD_CODE = "That code is not right. Codes change every 30 seconds; use the one showing now."
RATE_LIMITED = "Too many attempts. Wait a few minutes and try again."
BAD_PASSWORD = "That password does not open this vault."
INACTIVITY = "You were signed out after a period of inactivity. Please sign in again."
DENIED_SECOND_FACTOR = "The request was denied on your phone. Use your code instead."
DENIED_UNLOCK = "The request was denied on your phone."
NAV = ["Vault", "Passwords", "Authenticator", "Checklist", "Shares", "Settings"]


class AccountSuite(unittest.TestCase):
    """One app, one service and, when asked for, a phone, per test."""

    def setUp(self):
        start_service(self)
        self.email = f"ann{time.monotonic_ns()}@example.org"
        self.app = None

    def open_app(self):
        self.app = open_app(self, self.service, self.sandbox)
        return self.app

    def restart_app(self):
        self.app.close(self.sandbox)
        return self.open_app()

    def phone(self):
        phone = Phone(self.service)
        self.addCleanup(phone.close)
        return phone

    def account(self, phone=None):
        """An account made outside the app; its authenticator."""
        phone = phone or self.phone()
        created = phone.do("create", email=self.email, password=PASSWORD)
        authenticator = Authenticator(created["totpSecret"])
        # The phone confirmed the sign-up with the code of this step.
        authenticator.last_step = int(time.time()) // 30
        return authenticator

    def enter_credentials(self, email=None, password=PASSWORD):
        app = self.app
        app.wait_text("Create a vault")
        app.type("Email", email or self.email)
        app.type("Password", password)
        app.click("Sign in")

    def sign_in(self, authenticator):
        self.app.sign_in(self.email, PASSWORD, authenticator.next_code)

    def nav_links(self):
        return self.app.script(
            "return [...document.querySelectorAll('nav[aria-label=Main] a')]"
            ".map((a) => a.textContent)")


class CreateAVault(AccountSuite):
    def test_a_new_user_creates_a_vault_and_lands_on_it(self):
        app = self.open_app()
        app.wait_text("New here?")
        app.click("Create a vault")
        app.wait_path("/signup")
        app.type("Email", self.email)
        app.type("Password (at least 10 characters)", PASSWORD)
        app.type("Password again", PASSWORD)
        app.click("Create my vault")

        picture = app.css("[aria-label='Authenticator QR code. The secret is also shown as text "
                          "below it.']")
        with tempfile.NamedTemporaryFile(suffix=".png") as png:
            png.write(app.screenshot(picture))
            png.flush()
            read = subprocess.run(["zbarimg", "--raw", "-q", png.name], capture_output=True,
                                  text=True, timeout=CEILING)
        uri = read.stdout.strip()
        self.assertTrue(uri.startswith("otpauth://totp/"), read.stdout + read.stderr)
        secret = urllib.parse.parse_qs(urllib.parse.urlparse(uri).query)["secret"][0]
        self.assertIn(secret, app.text())

        code = Authenticator(secret).next_code()
        app.type("6-digit code from the app", f"{code[:3]} {code[3:]}")
        app.click("Confirm")
        app.make_kit()
        app.wait_path("/vault")
        self.assertEqual([l for l in self.nav_links() if l != "Business"], NAV)


class NavigateLockAndSignOut(AccountSuite):
    def test_links_lock_unlock_and_sign_out(self):
        authenticator = self.account()
        app = self.open_app()
        self.sign_in(authenticator)
        for label, path in [("Passwords", "/passwords"), ("Authenticator", "/authenticator"),
                            ("Checklist", "/checklist"), ("Shares", "/shares"),
                            ("Settings", "/settings"), ("Vault", "/vault")]:
            app.click(label)
            app.wait_path(path)
            wait_for(lambda: app.script(
                "return document.querySelector('[aria-current=page]')?.textContent") == label,
                what=f"{label} marked as the current page")

        app.click("Shares")
        app.wait_path("/shares")
        app.click("Lock")
        app.wait_text("Enter your password to open your vault.")
        self.assertEqual(app.path(), "/shares")
        app.type("Password", "not the password")
        app.click("Unlock")
        app.wait_alert(BAD_PASSWORD)
        app.type("Password", PASSWORD)
        app.click("Unlock")
        wait_for(lambda: app.script("return document.querySelector('h1')?.textContent")
                 == "Shares", what="the shares page again")
        self.assertEqual(app.path(), "/shares")

        app.click("Sign out")
        app.wait_path("/login")
        app.wait_text("Create a vault")


class WrongPasswordAndCodes(AccountSuite):
    def test_refusals_keep_the_step_until_too_many(self):
        authenticator = self.account()
        app = self.open_app()
        self.enter_credentials(password="a wrong password")
        app.wait_alert(BAD_CREDENTIALS)
        self.enter_credentials()
        app.type("Code from your authenticator app", authenticator.wrong_code())
        app.click("Continue")
        app.wait_alert(BAD_CODE)
        app.type("Code from your authenticator app", authenticator.next_code)
        app.click("Continue")
        app.wait_path("/vault")

        app.click("Sign out")
        app.wait_path("/login")
        for _ in range(12):
            self.enter_credentials(password="a wrong password")
            wait_for(lambda: app.alert() in (BAD_CREDENTIALS, RATE_LIMITED) and
                     not app.script("return document.querySelector('[aria-busy=true]') !== null"),
                     what="a refusal")
            if app.alert() == RATE_LIMITED:
                break
            # The same sentence again: wait for it to be shown anew.
            app.script("document.querySelectorAll('[role=alert]').forEach((e) => e.remove())")
        self.assertEqual(app.alert(), RATE_LIMITED)
        self.enter_credentials()
        app.wait_alert(RATE_LIMITED)


class PhoneApprovals(AccountSuite):
    def shown_number(self):
        text = self.app.wait_text("when your phone asks") and self.app.text()
        return int(re.search(r"Pick (\d+) when your phone asks", text).group(1))

    def test_second_factor_password_free_and_unlock_by_phone(self):
        phone = self.phone()
        authenticator = self.account(phone)
        phone.do("enrol", mode="free")
        app = self.open_app()

        # Second factor: approved with the number shown.
        self.enter_credentials()
        app.click("Sign in with phone")
        phone.do("answer", approve=True, picked=self.shown_number())
        app.wait_path("/vault")

        # "Ask my phone": approved, then denied.
        app.click("Lock")
        app.click("Ask my phone")
        app.wait_text("Unlock with your fingerprint on your phone.")
        phone.do("answer", approve=True)
        app.wait_path("/vault")
        app.click("Lock")
        app.click("Ask my phone")
        phone.do("answer", approve=False)
        app.wait_alert(DENIED_UNLOCK)

        # Second factor: denied, then cancelled.
        app.click("Not you? Sign out")
        app.wait_path("/login")
        self.enter_credentials()
        app.click("Sign in with phone")
        self.shown_number()
        phone.do("answer", approve=False)
        app.wait_alert(DENIED_SECOND_FACTOR)
        app.click("Sign in with phone")
        self.shown_number()
        self.assertEqual(len(phone.do("pending")["requests"]), 1)
        app.click("Cancel")
        wait_for(lambda: not phone.do("pending")["requests"], what="the request cancelled")
        self.assertEqual(app.alert(), "")
        self.assertTrue(app.has_control("Sign in with phone"))

        # Password-free: approved.
        app.click("Back")
        app.type("Email", self.email)
        app.click("Sign in with phone only")
        phone.do("answer", approve=True, picked=self.shown_number())
        app.wait_path("/vault")


class LockedPathsAndRestart(AccountSuite):
    def test_paths_while_locked_signed_out_and_after_a_restart(self):
        authenticator = self.account()
        app = self.open_app()
        app.navigate("/download")
        app.wait_text("Get Tessalock")
        app.navigate("/emergency")
        app.wait_text("Emergency access")
        app.navigate("/login")
        self.sign_in(authenticator)

        app.click("Settings")
        app.wait_path("/settings")
        app.click("Lock")
        app.wait_text("Enter your password to open your vault.")
        self.assertEqual(app.path(), "/settings")
        app.type("Password", PASSWORD)
        app.click("Unlock")
        wait_for(lambda: app.script(
            "return document.querySelector('[aria-current=page]')?.textContent") == "Settings",
            what="the settings screen")

        app = self.restart_app()
        app.wait_text("Enter your password to open your vault.")


class ForgottenSession(AccountSuite):
    def test_a_session_the_service_forgot_signs_out_with_a_notice(self):
        phone = self.phone()
        authenticator = self.account(phone)
        phone.do("enrol", mode="code")
        app = self.open_app()
        self.sign_in(authenticator)
        app.click("Lock")
        app.wait_text("Enter your password to open your vault.")
        self.service.sql("DELETE FROM sessions")
        app.click("Ask my phone")
        app.wait_text(INACTIVITY)
        app.wait_text("Create a vault")
        self.assertFalse(app.has_control("Lock"))
        # The notice takes its room from the page: at the usual size nothing scrolls.
        self.assertLessEqual(
            app.script("return document.documentElement.scrollHeight - innerHeight"), 0)
        app.shoot("signin-notice")
        app.fits(self, "signin-notice")


class ServiceUnreachable(AccountSuite):
    def test_start_without_the_service_then_again_with_it(self):
        self.account()
        self.service.stop()
        app = self.open_app()
        app.wait_alert(OFFLINE)
        app.click("Try again")
        app.wait_alert(OFFLINE)
        self.service.start()
        app.click("Try again")
        app.wait_text("Create a vault")

        self.service.stop()
        self.enter_credentials()
        app.wait_alert(OFFLINE)
        self.assertTrue(app.has_control("Sign in"))


if __name__ == "__main__":
    unittest.main()
