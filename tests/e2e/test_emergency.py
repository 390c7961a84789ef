"""Emergency access in the real app: the owner issues a kit with no waiting
period; a visitor's own copy of the app takes its parts, makes an account and
receives the vault; the owner, having forgotten the password, gets back in
with the same parts."""

import json
import subprocess
import unittest

from app_pages import open_app
from harness import CEILING, wait_for
from service_support import Authenticator, start_with_account

PASSWORD = "correct horse battery"
NEW_PASSWORD = "a brand new master password"
VISITOR_PASSWORD = "the visitor's own password"
BAD_CREDENTIALS = "That email and password do not match an account."
PAPERS = "Documents & IDs"
ITEM, FILE, FILE_TEXT = "Passport scan", "passport.txt", "P<GBRSMITH<<ANN<<<<<<<<<<"

ROW = """
return [...document.querySelectorAll('.item-list li button')]
  .find((row) => row.querySelector('strong')?.textContent === arguments[0]) || null;
"""
DOWNLOAD = """
return document.querySelector(
  `.item-view .attachment-actions [aria-label="Download ${CSS.escape(arguments[0])}"]`) || null;
"""


def pdf_text(path):
    return subprocess.run(["pdftotext", "-layout", str(path), "-"], capture_output=True,
                          text=True, check=True, timeout=CEILING).stdout


def written_code(path):
    """The part as its holder would type it: the line after "Or as one code:"."""
    lines = [line.strip() for line in pdf_text(path).splitlines() if line.strip()]
    return lines[lines.index("Or as one code:") + 1]


def scanned_link(path, folder):
    """What a phone's camera reads from the QR code on the part's page."""
    image = folder / path.stem
    subprocess.run(["pdftoppm", "-r", "150", "-png", "-f", "1", "-l", "1", str(path), str(image)],
                   check=True, timeout=CEILING)
    (png,) = folder.glob(f"{path.stem}*.png")
    return subprocess.run(["zbarimg", "-q", "--raw", str(png)], capture_output=True, text=True,
                          check=True, timeout=CEILING).stdout.strip()


class EmergencyAccess(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        account = start_with_account(cls, "ann", PASSWORD)
        cls.authenticator = account.authenticator
        cls.owner = open_app(cls, cls.service, cls.sandbox)
        cls.issue_kit()

    @classmethod
    def issue_kit(cls):
        """Both of two parts, no waiting period; keeps both PDFs' parts."""
        app = cls.owner
        app.sign_in(cls.email, PASSWORD, cls.authenticator.next_code)
        app.navigate("/settings/emergency")
        app.click("Set up an emergency kit")
        app.wait_text("If you can't open your vault, who can?")
        app.script("document.querySelector('input[value=\"2of2now\"]').click()")
        app.wait_text("I understand there will be no chance to stop an unlock.")
        app.script("[...document.querySelectorAll('label')].find((l) => l.textContent"
                   ".includes('no chance to stop')).querySelector('input').click()")
        app.click("Next")
        app.wait_text("Who will hold the parts?")
        app.type("Who holds part 1", "Bo")
        app.type("Who holds part 2", "Cy")
        app.click("Make the kit")
        app.wait_text("Print your emergency kit")
        downloads = cls.sandbox.home / "Downloads"
        files = wait_for(lambda: (found := sorted(downloads.glob("*.pdf"))) and len(found) == 2
                         and found, what="the kit's two PDFs")
        app.click("I have printed it")
        app.wait_text("Check each part is safe")
        app.script("document.querySelectorAll('.kit-wizard input[type=checkbox]')"
                   ".forEach((box) => box.click())")
        app.click("Finish")
        app.wait_text("Your kit: any 2 of 2 parts")
        cls.phone.do("attach", folder=PAPERS, title=ITEM, name=FILE, text=FILE_TEXT)
        cls.codes = [written_code(file) for file in files]
        cls.link = scanned_link(files[0], cls.sandbox.root)

    def visitor(self):
        """A copy of the app on another machine, nobody signed in."""
        app = open_app(self, self.service)
        app.wait_text("Create a vault")
        return app

    def start_request(self, app, fragment=None):
        """Starts a request with the first part (from the QR link when given)
        and adds the second; answers the request code."""
        if fragment:
            app.navigate(f"/emergency{fragment}")
            app.wait_text("Your key part was read from the QR code.")
            self.assertEqual(app.script("return location.pathname + location.hash"), "/emergency")
            self.assertNotIn(fragment, app.script("return location.href"))
            app.shoot("emergency-start-from-qr")
            app.fits(self, "emergency-start-from-qr")
        else:
            app.click("Emergency access")
            app.wait_text("Opening someone's vault in an emergency")
            app.type("Your key part", self.codes[0])
        app.shoot("emergency-start")
        app.type("The owner's email address", self.email)
        app.click("Enter my key part")
        app.wait_text("1 of 2 key parts entered.")
        code = app.path().removeprefix("/emergency/r/")
        self.assertRegex(code, r"^[A-Z0-9]{4}(-[A-Z0-9]{4}){3}$")
        app.shoot("emergency-collecting")
        if fragment:
            app.fits(self, "emergency-collecting")
        app.type("Your key part", self.codes[1])
        app.click("Add my key part")
        app.wait_text("The vault has been released.")
        # Both parts are held by this tab: the claim asks for none.
        app.wait_text("2 key parts were entered in this browser already.")
        self.assertFalse(app.script("return !!document.querySelector('textarea')"))
        return code

    def open_item(self, app, title):
        app.click(PAPERS)
        app.press(app.find(ROW, title, what=f"the row of {title}"))
        wait_for(lambda: app.script("return document.querySelector('.item-view h2')?.textContent")
                 == title, what=f"the view of {title}")

    def downloaded(self, app, name):
        saved = app.sandbox.home / "Downloads" / name
        saved.unlink(missing_ok=True)
        app.press(app.find(DOWNLOAD, name, what=f"Download {name}"))
        return wait_for(lambda: saved.exists() and saved.stat().st_size > 0 and saved.read_text(),
                        what=f"{name} in Downloads")

    def test_a_visitor_receives_the_vault(self):
        app = self.visitor()
        fragment = self.link[self.link.index("#"):]
        self.assertRegex(fragment, r"^#p=[A-Za-z0-9_-]+$")
        self.start_request(app, fragment)
        app.shoot("emergency-released")
        app.fits(self, "emergency-released")

        app.click("Create a free account")
        email = self.email.replace("ann", "visitor")
        app.type("Your email", email)
        app.type("Choose a password (at least 10 characters)", VISITOR_PASSWORD)
        app.click("Create account")
        app.wait_text("Set up your authenticator")
        secret = app.script("return document.querySelector('.totp-key code').textContent")
        app.shoot("emergency-totp")
        app.type("6-digit code from the app", Authenticator(secret).next_code)
        app.click("Confirm")
        app.wait_text(f"Signed in as {email}.")
        app.shoot("emergency-signed-in")
        app.click("Receive the vault")
        app.wait_text(f"Done. {self.email}'s vault is now in your Tessalock account, read-only, "
                      f"under “Inherited from {self.email}”.")
        app.shoot("emergency-done")
        app.click("Open it")
        app.wait_path("/vault")

        app.click_css(f"[aria-label$=', inherited from {self.email}']")
        app.wait_text(f"Inherited from {self.email}. You can read, download and copy everything "
                      "here, but not change it.")
        app.shoot("emergency-inherited")
        # Its items and files open, and nothing in it can be changed.
        self.open_item(app, ITEM)
        self.assertEqual(self.downloaded(app, FILE), FILE_TEXT)
        self.assertFalse(app.has_control("Edit"))

        # The vault exported as a file.
        app.menu("My vault", "Export")
        saved = app.sandbox.home / "Downloads" / "tessalock-My vault.json"
        exported = json.loads(wait_for(lambda: saved.exists() and saved.read_text(),
                                       what="the export in Downloads"))
        self.assertEqual((exported["format"], exported["owner"]), ("tessalock-export-1", self.email))
        papers = next(f for f in exported["folders"] if f["name"] == PAPERS)
        self.assertEqual([item["title"] for item in papers["items"]], [ITEM])

    def test_b_owner_recovers_with_the_parts(self):
        app = self.visitor()
        self.start_request(app)
        # Signing in here shows the sign-in form alone, without its frame.
        app.click("I already have an account")
        app.wait_text("Sign in with phone only")
        self.assertFalse(app.script("return !!document.querySelector('.signin-frame')"))
        app.shoot("emergency-sign-in")
        app.fits(self, "emergency-sign-in")
        app.click("This is my own vault: I forgot my password")
        app.wait_text("Recover my own vault")
        app.shoot("emergency-recover")
        app.fits(self, "emergency-recover")
        code = self.authenticator.next_code()
        app.type("Code from your authenticator app", f"{code[:3]} {code[3:]}")
        app.type("New password", NEW_PASSWORD)
        app.type("New password again", NEW_PASSWORD)
        app.click("Recover")
        app.wait_path("/vault")

        app.click("Sign out")
        app.wait_path("/login")
        app.sign_in(self.email, NEW_PASSWORD, self.authenticator.next_code)
        app.click("Sign out")
        app.wait_path("/login")
        app.type("Email", self.email)
        app.type("Password", PASSWORD)
        app.click("Sign in")
        app.wait_alert(BAD_CREDENTIALS)


if __name__ == "__main__":
    unittest.main()
