"""Imports in the real app against the reference service, as a user would
make them: a browser's CSV export holding one sign-in the vault already has,
a KeePass database made by keepassxc-cli with a password and a key file, and
a pass store made by pass and gpg. Each is previewed, imported and then found in the vault; the service's
database holds none of the exports' secrets."""

import os
import subprocess
import tempfile
import unittest
from pathlib import Path

from app_pages import AppPages, ELEMENT
from harness import CEILING, XWindow, wait_for
from service_support import start_with_account

PASSWORD = "correct horse battery"
SECRETS = ["e2e-bank-7f3a91", "e2e-shop-2c88d4", "e2e-mail-b61e07"]
DATABASE_PASSWORD = "kdbx master 5510"
KDBX_SECRETS = ["e2e-server-41d2aa", "e2e-router-93cc10"]
PASSPHRASE = "gpg passphrase 8812"
PASS_SECRETS = ["e2e-forum-0a7be3", "e2e-wiki-c49d21"]


def keepass(folder, *args, answers=()):
    """keepassxc-cli in `folder`, its prompts answered line by line."""
    subprocess.run(["keepassxc-cli", *args], cwd=folder, check=True, timeout=CEILING,
                   input="".join(f"{line}\n" for line in answers).encode(),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_pass_store(folder):
    """A pass store of two entries, one in a subfolder, made by pass with a
    throw-away GNUPGHOME; answers the store and the armored private key that
    PASSPHRASE protects."""
    home = folder / "gnupg"
    home.mkdir(mode=0o700)
    env = {**os.environ, "GNUPGHOME": str(home), "PASSWORD_STORE_DIR": str(folder / "store")}

    def run(*command, stdin=b""):
        return subprocess.run(command, env=env, input=stdin, check=True, timeout=CEILING,
                              capture_output=True).stdout

    gpg = ["gpg", "--batch", "--pinentry-mode", "loopback", "--passphrase", PASSPHRASE]
    run(*gpg, "--quick-generate-key", "Pat <pat@example.org>", "ed25519", "default", "never")
    listed = run("gpg", "--batch", "--list-keys", "--with-colons").decode()
    fingerprint = next(line.split(":")[9] for line in listed.splitlines()
                       if line.startswith("fpr:"))
    run(*gpg, "--quick-add-key", fingerprint, "cv25519", "encr", "never")
    run("pass", "init", fingerprint)
    run("pass", "insert", "-m", "forum.example",
        stdin=f"{PASS_SECRETS[0]}\nusername: pat\n".encode())
    run("pass", "insert", "-m", "Work/wiki.example",
        stdin=f"{PASS_SECRETS[1]}\nlogin: pat.w\nurl: wiki.example\n".encode())
    (folder / "pat.asc").write_bytes(run(*gpg, "--armor", "--export-secret-keys", fingerprint))
    subprocess.run(["gpgconf", "--kill", "all"], env=env, timeout=CEILING, capture_output=True)
    return folder / "store", folder / "pat.asc"


class ImportJourney(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        account = start_with_account(cls, "ivy", PASSWORD)
        cls.files = Path(tempfile.mkdtemp(dir=cls.sandbox.root))
        cls.store, cls.key = make_pass_store(cls.files)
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
        # At the smallest window nothing of the preview runs off to the side.
        window = XWindow.find(self.sandbox, "main")
        self.sandbox.x("xdotool", "windowsize", window.id, "420", "480")
        wait_for(lambda: app.script("return innerWidth") <= 440, what="the small window")
        width, inner = app.script("return [document.scrollingElement.scrollWidth, innerWidth]")
        self.assertLessEqual(width, inner)
        app.shoot("import-preview-small")
        self.sandbox.x("xdotool", "windowsize", window.id, "1100", "760")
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


    def test_3_pass_store_folder(self):
        app = self.app
        store, key = self.store, self.key
        self.open_import()
        # A WebDriver session answers file choosers itself, with the files it is
        # given and no folder listing: the entries go in one by one. (The shell's
        # folder chooser and WebKit's listing are tried in the shell's tests.)
        entries = sorted(store.rglob("*.gpg"))
        self.choose("Or choose a pass folder (password-store)", "\n".join(map(str, entries)))
        app.wait_text("A pass store with 2 entries.")
        app.shoot("import-pass-unlock")
        self.choose("Your GPG private key (an armored .asc file)", key)
        app.wait_text("Key chosen.")
        app.type("Passphrase for the GPG key", "not the passphrase")
        app.click("Open")
        app.wait_alert("That password (or key file) does not open this export. Try again.")
        self.assertIn("A pass store with 2 entries.", app.text())
        app.type("Passphrase for the GPG key", PASSPHRASE)
        app.click("Open")
        app.wait_text("2 items: 2 logins.")
        self.import_shown("Import 2 items", "Imported 2 items into Passwords")
        for title in ["forum.example", "wiki.example"]:
            self.find(title)
        armored = key.read_text().splitlines()
        self.assert_not_stored(*PASS_SECRETS, PASSPHRASE, armored[3], armored[-3])

    def test_4_large_export_with_an_entry_too_large(self):
        app = self.app
        rows = ["name,url,username,password,note",
                f"Scans,https://scans.example,pat,pw,{'x' * 2_000_000}"]
        # More entries than the worker sends in one message: the page keeps them as the parts
        # they came in and reads them back to save them.
        count = 1_100
        rows += [f"Site {n},https://site{n}.example,pat{n},pw-{n},note {n}" for n in range(count)]
        large = self.files / "large.csv"
        large.write_text("\n".join(rows) + "\n")
        self.open_import()
        self.choose("Choose an export file", large)
        app.wait_text(f"{count} items: {count} logins.")
        # The entry the service would refuse is named and left out, with the reason.
        app.wait_text("1 entry cannot be imported")
        app.click_css("details.import-notes summary")
        app.wait_text("Scans: larger than an item can be (1 MB), so Tessalock cannot save it")
        app.shoot("import-too-large")
        app.fits(self, "import-too-large")
        app.click(f"Import {count} items")
        app.wait_text("Saved ")
        app.shoot("import-progress")
        wait_for(lambda: f"Imported {count} items into Passwords" in app.text(), 300,
                 what=f"the {count} items saved")
        self.find("Site 0")
        self.find(f"Site {count - 1}")


if __name__ == "__main__":
    unittest.main()
