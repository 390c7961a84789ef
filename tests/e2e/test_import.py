"""Imports in the real app against the reference service, as a user would
make them: a browser's CSV export holding one sign-in the vault already has,
and a KeePass database made by keepassxc-cli with a password and a key file.
Each is previewed, imported and then found in the vault; the service's
database holds none of the exports' secrets."""

import subprocess
import tempfile
import unittest
from pathlib import Path

from app_pages import ELEMENT, AppPages
from harness import wait_for
from service_support import start_with_account

PASSWORD = "correct horse battery"
SECRETS = ["e2e-bank-7f3a91", "e2e-shop-2c88d4", "e2e-mail-b61e07"]
DATABASE_PASSWORD = "kdbx master 5510"
KDBX_SECRETS = ["e2e-server-41d2aa", "e2e-router-93cc10"]


def keepass(folder, *args, answers=()):
    """keepassxc-cli in `folder`, its prompts answered line by line."""
    subprocess.run(["keepassxc-cli", *args], cwd=folder, check=True, timeout=60,
                   input="".join(f"{line}\n" for line in answers).encode(),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class ImportJourney(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        account = start_with_account(cls, "ivy", PASSWORD)
        cls.files = Path(tempfile.mkdtemp(dir=cls.sandbox.root))
        cls.app = AppPages(cls.sandbox, cls.service)
        cls.addClassCleanup(cls.app.close)
        cls.app.sign_in(cls.email, PASSWORD, account.authenticator.next_code)
        # The first visit to the passwords screen makes the "Passwords" vault.
        cls.app.click("Passwords")
        cls.app.wait_path("/passwords")
        cls.app.wait_text("Add password")

    def open_import(self):
        app = self.app
        app.navigate("/passwords")
        app.wait_text("Add password")
        app.click("Import")
        app.wait_path("/import")
        wait_for(lambda: app.script("return arguments[0].disabled === false",
                                    app.field("Choose an export file")),
                 what="the pickers to be usable")

    def choose(self, label, path):
        chooser = self.app.field(label)
        self.app.driver.command("POST", f"/element/{chooser[ELEMENT]}/value", {"text": str(path)})

    def import_shown(self, button, done):
        app = self.app
        app.wait_text("What will be imported")
        app.shoot(f"import-preview-{button.split()[1]}")
        app.click(button)
        app.wait_text(done)
        app.shoot("import-done")

    def find(self, title):
        app = self.app
        app.navigate("/passwords")
        app.wait_text("Add password")
        app.type("Search", title)
        wait_for(lambda: title in app.script(
            "return [...document.querySelectorAll('.passwords-list .item-row-title')]"
            ".map((e) => e.textContent.trim())"), 60, what=f"{title!r} in the vault")

    def assert_not_stored(self, *secrets):
        stored = b"".join(path.read_bytes() for path in self.service.db.parent.glob(
            self.service.db.name + "*"))
        for secret in secrets:
            self.assertNotIn(secret.encode() if isinstance(secret, str) else secret, stored)

    def test_1_browser_csv_with_a_duplicate(self):
        app = self.app
        first = self.files / "first.csv"
        first.write_text("name,url,username,password,note\n"
                         f"Bank,https://bank.example/login,pat,{SECRETS[0]},\n")
        self.open_import()
        app.shoot("import-choice")
        self.choose("Choose an export file", first)
        app.wait_text("1 item: 1 logins.")
        self.import_shown("Import 1 item", "Imported 1 item into Passwords, in 1 new folder.")

        again = self.files / "chrome.csv"
        again.write_text("name,url,username,password,note\n"
                         f"Bank,https://www.bank.example/other,PAT,{SECRETS[0]},\n"
                         f"Shop,https://shop.example,pat.s,{SECRETS[1]},\n"
                         f"Mail,https://mail.example,pat@example.org,{SECRETS[2]},notes\n")
        app.click("Import another")
        self.choose("Choose an export file", again)
        app.wait_text("Leave out 1 duplicate (the same site and username")
        self.import_shown("Import 2 items",
                          "Imported 2 items into Passwords. 1 duplicate was left out.")
        for title in ["Bank", "Shop", "Mail"]:
            self.find(title)
        self.assert_not_stored(*SECRETS)

    def test_2_keepass_database_with_a_key_file(self):
        app = self.app
        keepass(self.files, "db-create", "-q", "-p", "--set-key-file", "pat.keyx", "pat.kdbx",
                answers=[DATABASE_PASSWORD, DATABASE_PASSWORD])
        keepass(self.files, "mkdir", "-q", "-k", "pat.keyx", "pat.kdbx", "Servers",
                answers=[DATABASE_PASSWORD])
        for title, user, url, secret in [("Server", "root", "https://server.example",
                                          KDBX_SECRETS[0]),
                                         ("Router", "admin", "https://router.example",
                                          KDBX_SECRETS[1])]:
            keepass(self.files, "add", "-q", "-k", "pat.keyx", "-u", user, "--url", url, "-p",
                    "pat.kdbx", f"Servers/{title}", answers=[DATABASE_PASSWORD, secret])
        self.open_import()
        self.choose("Choose an export file", self.files / "pat.kdbx")
        app.wait_alert("This export is protected. Enter the password it was saved with.")
        app.shoot("import-unlock")
        app.type("Export password", "not the password")
        self.choose("Key file (only if the database uses one)", self.files / "pat.keyx")
        app.wait_text("Key file chosen.")
        app.click("Open")
        app.wait_alert("That password (or key file) does not open this export. Try again.")
        app.type("Export password", DATABASE_PASSWORD)
        app.click("Open")
        app.wait_text("2 items: 2 logins.")
        app.wait_text("Folders: Servers.")
        self.import_shown("Import 2 items", "Imported 2 items into Passwords, in 1 new folder.")
        for title in ["Server", "Router"]:
            self.find(title)
        key_data = (self.files / "pat.keyx").read_text()
        key_data = key_data.split("<Data")[1].split(">")[1].split("<")[0].strip()
        self.assert_not_stored(*KDBX_SECRETS, DATABASE_PASSWORD, key_data.replace(" ", "")[:32])


if __name__ == "__main__":
    unittest.main()
