"""A folder of documents in the real app against the reference service: a file
uploaded through the chooser, new versions added, an earlier one restored and
downloaded to the Downloads folder, and fewer versions kept, with the evicted
files gone from the service."""

import unittest

from app_pages import ELEMENT, AppPages
from harness import wait_for
from service_support import start_with_account

PASSWORD = "correct horse battery"
SCREEN_MIN = {"width": 420, "height": 480}

SET_VALUE = """
const [element, value] = arguments;
const prototype = Object.getPrototypeOf(element);
Object.getOwnPropertyDescriptor(prototype, 'value').set.call(element, value);
element.dispatchEvent(new Event('input', { bubbles: true }));
element.dispatchEvent(new Event('change', { bubbles: true }));
"""

# The first shown button with this text inside an element matching the selector
# whose own text holds `within`.
BUTTON_WITHIN = """
const [selector, within, text] = arguments;
const words = (s) => (s || '').replace(/\\s+/g, ' ').trim();
const shown = (e) => e.getClientRects().length > 0;
for (const box of document.querySelectorAll(selector)) {
  if (!shown(box) || !words(box.innerText).includes(within)) continue;
  const button = [...box.querySelectorAll('button')]
    .find((b) => words(b.textContent) === text && shown(b));
  if (button) return button;
}
return null;
"""


class DocumentFolder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        account = start_with_account(cls, "dora", PASSWORD)
        cls.app = AppPages(cls.sandbox, cls.service)
        cls.addClassCleanup(cls.app.close)
        cls.app.sign_in(cls.email, PASSWORD, account.authenticator.next_code)
        cls.app.wait_text("Search vaults")

    def find(self, script, *args, what="element"):
        app = self.app
        return wait_for(lambda: app.script(script, *args), 60,
                        what=f"{what}: {app.text()[:400]!r}")

    def press(self, found):
        self.app.driver.command("POST", f"/element/{found[ELEMENT]}/click", {})

    def press_within(self, selector, within, text):
        self.press(self.find(BUTTON_WITHIN, selector, within, text,
                             what=f"{text!r} in {selector} with {within!r}"))

    def choose_file(self, label, path):
        chooser = self.app.css(f"input[type=file][aria-label='{label}']")
        self.app.driver.command("POST", f"/element/{chooser[ELEMENT]}/value",
                                {"text": str(path)})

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

    def check_fits(self, name):
        app = self.app
        app.driver.command("POST", "/window/rect", SCREEN_MIN)
        wait_for(lambda: app.script("return innerWidth") <= SCREEN_MIN["width"],
                 what="the window at its minimum size")
        overflow = app.script("return document.documentElement.scrollWidth - innerWidth")
        self.assertLessEqual(overflow, 0, name)
        app.shoot(f"{name}-small")
        app.driver.command("POST", "/window/rect", {"width": 1000, "height": 760})

    def test_versions_are_added_restored_downloaded_and_trimmed(self):
        app = self.app
        app.click("New vault")
        app.type("Name, e.g. “Business” or “Family”", "Archive")
        app.click("Create")
        app.click("New list or folder")
        self.press(app.css("input[aria-label='Folder (documents)']"))
        app.type("New folder name", "Contracts")
        app.click("Add")
        app.wait_text("Drop files here, or use Upload files.")
        app.shoot("documents-empty")

        first = self.write("lease.txt", 10, 1)
        second = self.write("lease-draft.txt", 20, 2)
        third = self.write("lease-final.txt", 30, 3)
        self.choose_file("Files to upload", first)
        self.press(self.tile("lease.txt, 10 B"))
        self.choose_file("New version file", second)
        wait_for(lambda: self.versions_button() == "Versions (1)", what="the first version")
        self.choose_file("New version file", third)
        wait_for(lambda: self.versions_button() == "Versions (2)", what="the second version")
        # A new version keeps the document's name.
        self.tile("lease.txt, 30 B")
        self.assertEqual(self.files_on_service(), 3)

        app.click("Versions (2)")
        app.shoot("documents-versions")
        self.press_within(".document-version", "· 10 B", "Restore")
        self.tile("lease.txt, 10 B")
        saved = self.sandbox.home / "Downloads" / "lease.txt"
        saved.unlink(missing_ok=True)
        self.press_within(".document-actions", "lease.txt", "Download")
        wait_for(lambda: saved.exists() and saved.read_bytes() == first.read_bytes(),
                 what="the restored file in Downloads")

        keep = app.field("Versions kept")
        app.script(SET_VALUE, keep, "1")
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
        self.check_fits("documents-list")


if __name__ == "__main__":
    unittest.main()
