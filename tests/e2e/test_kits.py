"""Emergency kits in the real app: issuing one from the settings, its files in
the Downloads folder, printing it, and issuing it again."""

import re
import shutil
import subprocess
import unittest

from app_pages import open_app
from harness import CEILING, Sandbox, wait_for
from service_support import new_account, start_service

PASSWORD = "correct horse battery"
HOLDERS = ["Ann Smith", "Bo (B) \\ C", "Łukasz"]
# "Ł" has no decomposition: it goes with the other characters outside A-Z.
FILE_HOLDERS = ["Ann_Smith", "Bo_B_C", "ukasz"]
NO_KIT = "No emergency kit yet: nobody can open this vault if something happens to you."
WIZARD_BUTTONS = ["Download the 3 PDFs again", "Print the kit", "I have printed it"]


def pdf_text(path, page=None):
    pages = ["-f", str(page), "-l", str(page)] if page else []
    return subprocess.run(["pdftotext", "-layout", *pages, str(path), "-"], capture_output=True,
                          text=True, check=True, timeout=CEILING).stdout


def pdf_pages(path):
    info = subprocess.run(["pdfinfo", str(path)], capture_output=True, text=True, check=True,
                          timeout=CEILING).stdout
    return int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))


def part_code(path):
    """The part's code: the line after "Or as one code:" on its page."""
    lines = [line.strip() for line in pdf_text(path).splitlines() if line.strip()]
    return lines[lines.index("Or as one code:") + 1]


class EmergencyKitJourneys(unittest.TestCase):
    def setUp(self):
        start_service(self)
        self.account = new_account(self, self.service, "ann", PASSWORD)
        self.phone = self.account.phone
        self.printed = self.sandbox.root / "printed.pdf"
        self.downloads = self.sandbox.home / "Downloads"
        self.app = open_app(self, self.service, self.sandbox, args=(f"--print-to-file={self.printed}",))

    def sign_in(self):
        self.app.sign_in(self.account.email, PASSWORD, self.account.authenticator.next_code)

    def wrapped_vmk(self):
        return self.service.value("SELECT wrapped_vmk FROM emergency_kits")

    def downloaded(self, count):
        return wait_for(lambda: (found := sorted(self.downloads.glob("*.pdf")))
                        and len(found) >= count and found,
                        what=f"{count} PDFs in the Downloads folder")

    def test_issue_print_and_issue_again(self):
        app = self.app
        self.sign_in()
        # The personal vault says that it has no kit, and leads to making one.
        app.click("My vault")
        app.wait_text(NO_KIT)
        app.click("Set one up")
        app.wait_path("/settings/emergency")
        app.click("Set up an emergency kit")
        app.make_kit_parts(HOLDERS)

        # Three files, named after their holders, in the Downloads folder.
        files = self.downloaded(3)
        self.assertEqual([f.name for f in files], sorted(
            f"Tessalock_emergency_key_part_{x}_of_3_{name}.pdf"
            for x, name in enumerate(FILE_HOLDERS, start=1)))
        old = self.sandbox.root / "old"
        old.mkdir()
        for file in files:
            shutil.copy(file, old / file.name)
        codes = [part_code(old / f.name) for f in files]
        self.assertTrue(all(re.fullmatch(r"[A-Za-z0-9_-]{74}", code) for code in codes), codes)

        # The print holds the three parts and nothing of the wizard around them.
        app.click("Print the kit")
        wait_for(self.printed.exists, what="the printed file")
        self.assertEqual(self.printed.read_bytes()[:5], b"%PDF-")
        printed = pdf_text(self.printed)
        self.assertEqual(pdf_pages(self.printed), 3, printed)
        for x, code in enumerate(codes, start=1):
            sheet = pdf_text(self.printed, page=x)
            self.assertEqual(sheet.count("Tessalock emergency key"), 1, sheet)
            self.assertIn(f"Part {x} of 3 · 2 needed", sheet)
            self.assertIn(code, re.sub(r"\s", "", sheet))
        for label in WIZARD_BUTTONS + ["Print your emergency kit"]:
            self.assertNotIn(label, printed)

        # Finished: the service describes the kit, and so does the panel.
        app.finish_kit(HOLDERS)
        app.wait_text("Your kit: any 2 of 3 parts, then a 7-day waiting period.")
        kit = self.phone.do("kit")
        self.assertEqual((kit["m"], kit["n"], kit["delayDays"]), (2, 3, 7))
        self.assertEqual([(p["x"], p["holderLabel"]) for p in kit["parts"]],
                         list(enumerate(HOLDERS, start=1)))
        self.assertEqual(self.phone.do("combine", parts=codes[1:], wrappedVmk=self.wrapped_vmk()),
                         {"opened": True})

        # With a kit, the vault no longer asks for one.
        app.click("Vault")
        app.click("My vault")
        app.wait_text("Pick a list above")
        self.assertNotIn(NO_KIT, app.text())
        app.navigate("/settings/emergency")

        # Issued again: the old parts no longer open the key the service holds.
        app.click("Issue a new kit")
        app.wait_text("Issuing a new kit makes every part of your old kit useless")
        app.make_kit_parts(HOLDERS)
        self.downloaded(6)
        app.finish_kit(HOLDERS)
        app.wait_text("Your kit: any 2 of 3 parts")
        self.assertEqual(self.phone.do("combine", parts=codes[:2], wrappedVmk=self.wrapped_vmk()),
                         {"code": "KIT_REPLACED"})


class PrintToFileSwitch(unittest.TestCase):
    def test_refused_without_automation_or_an_absolute_path(self):
        with Sandbox(display=False, bus=False) as sandbox:
            for args in (["--print-to-file=/tmp/kit.pdf"],
                         ["--automation", "--print-to-file=kit.pdf"],
                         ["--automation", "--print-to-file="]):
                with self.subTest(args=args):
                    result = sandbox.run(*args)
                    self.assertEqual(result.returncode, 101)
                    self.assertIn(b"--print-to-file needs --automation and an absolute path",
                                  result.stderr)


if __name__ == "__main__":
    unittest.main()
