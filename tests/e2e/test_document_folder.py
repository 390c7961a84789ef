"""A folder of documents in the real app against the reference service: a file
uploaded through the chooser, new versions added, an earlier one restored and
downloaded to the Downloads folder, and fewer versions kept, with the evicted
files gone from the service."""

import unittest

from app_pages import SET_VALUE, signed_in_app
from harness import wait_for

PASSWORD = "correct horse battery"


class DocumentFolder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        signed_in_app(cls, "dora", PASSWORD)

    def choose_file(self, label, path):
        self.app.send_keys(self.app.css(f"input[type=file][aria-label='{label}']"), str(path))

    def tile(self, label):
        return self.app.css(f".document-entry[aria-label='{label}']")

    def files_on_service(self):
        return int(self.service.value("SELECT COUNT(*) FROM files"))

    def write(self, name, size, fill):
        path = self.sandbox.root / name
        path.write_bytes(bytes((fill + n) % 256 for n in range(size)))
        return path

    def versions_button(self):
        return self.app.script(
            "return [...document.querySelectorAll('.document-actions button')]"
            ".map((b) => b.textContent.trim()).find((t) => t.startsWith('Versions')) ?? null")

    def test_versions_are_added_restored_downloaded_and_trimmed(self):
        app = self.app
        app.new_vault("Archive")
        app.click("New list or folder")
        app.press(app.css("input[aria-label='Folder (documents)']"))
        app.type("New folder name", "Contracts")
        app.click("Add")
        app.wait_text("Drop files here, or use Upload files.")
        app.shoot("documents-empty")

        first = self.write("lease.txt", 10, 1)
        second = self.write("lease-draft.txt", 20, 2)
        third = self.write("lease-final.txt", 30, 3)
        self.choose_file("Files to upload", first)
        app.press(self.tile("lease.txt, 10 B"))
        self.choose_file("New version file", second)
        wait_for(lambda: self.versions_button() == "Versions (1)", what="the first version")
        self.choose_file("New version file", third)
        wait_for(lambda: self.versions_button() == "Versions (2)", what="the second version")
        # A new version keeps the document's name.
        self.tile("lease.txt, 30 B")
        self.assertEqual(self.files_on_service(), 3)

        app.click("Versions (2)")
        app.shoot("documents-versions")
        app.click_within(".document-version", "· 10 B", "Restore")
        self.tile("lease.txt, 10 B")
        saved = self.sandbox.home / "Downloads" / "lease.txt"
        saved.unlink(missing_ok=True)
        app.click_within(".document-actions", "lease.txt", "Download")
        wait_for(lambda: saved.exists() and saved.read_bytes() == first.read_bytes(),
                 what="the restored file in Downloads")

        app.script(SET_VALUE, app.field("Versions kept"), "1")
        app.wait_text("Keeping 1 will delete older versions of every file in this folder now. "
                      "Continue?")
        self.assertEqual(self.files_on_service(), 3)
        app.click("Continue")
        wait_for(lambda: self.versions_button() is None and self.files_on_service() == 1,
                 what=f"the older files deleted ({self.files_on_service()} left)")
        self.assertEqual(app.script("return arguments[0].value", app.field("Versions kept")), "1")
        self.tile("lease.txt, 10 B")
        app.click("List")
        app.css(".document-mode button[aria-pressed=true]")
        wait_for(lambda: app.script(
            "return document.querySelector('.document-mode [aria-pressed=true]').textContent")
            == "List", what="the list view")
        app.shoot("documents-list")
        app.fits(self, "documents-list")


if __name__ == "__main__":
    unittest.main()
