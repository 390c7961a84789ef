"""The passwords screen in the real app, tried as a new user would: the first
visit makes the vault, a login gets a generated password, the search follows
typing, and rows picked with Shift are dragged onto a new list that is then
deleted. Runs against the reference service."""

import unittest

from app_pages import ELEMENT, AppPages
from harness import XWindow, wait_for
from service_support import start_with_account

PASSWORD = "correct horse battery"

ROW = """
return [...document.querySelectorAll('.passwords-list .item-row')]
  .find((row) => row.querySelector('.item-row-title').textContent.includes(arguments[0]))
  ?.querySelector('button') || null;
"""

TILE = """
return [...document.querySelectorAll('.folder-tile')]
  .find((tile) => tile.querySelector('.folder-tile-name').textContent.startsWith(arguments[0]))
  || null;
"""

# The page's own drag and drop, as the pointer would run it: one transfer object
# carried from the row's drag start to the tile's drop.
DRAG = """
const [from, to] = arguments;
const transfer = new DataTransfer();
const fire = (target, type) => target.dispatchEvent(
  new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
fire(from, 'dragstart');
fire(to, 'dragenter');
fire(to, 'dragover');
fire(to, 'drop');
fire(from, 'dragend');
"""

OVERFLOW = """
const root = document.scrollingElement;
return [root.scrollWidth, innerWidth];
"""


class PasswordsJourney(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        account = start_with_account(cls, "pat", PASSWORD)
        cls.app = AppPages(cls.sandbox, cls.service)
        cls.addClassCleanup(cls.app.close)
        cls.app.sign_in(cls.email, PASSWORD, account.authenticator.next_code)

    def element(self, script, *args, what="element"):
        app = self.app
        return wait_for(lambda: app.script(script, *args), 60,
                        what=f"{what}: {app.text()[:400]!r}")

    def click_element(self, found, shift=False):
        if not shift:
            self.app.driver.command("POST", f"/element/{found[ELEMENT]}/click", {})
            return
        # Shift held down around a pointer click on the row.
        self.app.driver.command("POST", "/actions", {"actions": [
            {"type": "key", "id": "keys", "actions": [
                {"type": "keyDown", "value": "\ue008"}, {"type": "pause", "duration": 0},
                {"type": "pause", "duration": 0}, {"type": "keyUp", "value": "\ue008"}]},
            {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
             "actions": [
                 {"type": "pointerMove", "origin": found, "x": 0, "y": 0},
                 {"type": "pointerDown", "button": 0},
                 {"type": "pointerUp", "button": 0},
                 {"type": "pause", "duration": 0}]},
        ]})
        self.app.driver.command("DELETE", "/actions")

    def rows(self):
        return self.app.script(
            "return [...document.querySelectorAll('.passwords-list .item-row-title')]"
            ".map((e) => e.textContent.trim())")

    def wait_rows(self, expected):
        wait_for(lambda: self.rows() == expected, 60,
                 what=f"rows {expected} (shown {self.rows()})")

    def viewing(self, title):
        wait_for(lambda: self.app.script(
            "return document.querySelector('.item-view h2')?.textContent") == title,
            60, what=f"the view of {title!r}: {self.app.text()[:400]!r}")

    def shown_password(self):
        self.app.click("Show password")
        return self.element("return document.querySelector('.item-view .secret')?.textContent",
                            what="the shown password")

    def add_login(self, title, username, password=None):
        app = self.app
        app.click("Add password")
        app.type("Title", title)
        app.type("Username or email", username)
        generated = None
        if password is None:
            app.click("Generate")
            generated = self.element(
                "return document.querySelector('.generator output')?.textContent",
                what="the generated password")
            app.wait_text("bits of randomness")
            self.app.shoot("generator")
            app.click("Use this password")
            wait_for(lambda: not app.script("return document.querySelector('.generator')"),
                     what="the dialog to close")
            self.assertEqual(app.script("return arguments[0].value", app.field("Password")),
                             generated)
        else:
            app.type("Password", password)
        app.click("Save")
        self.viewing(title)
        return generated

    def test_passwords_journey(self):
        app = self.app
        app.click("Passwords")
        app.wait_path("/passwords")
        # The first visit makes the vault with its top list.
        app.wait_text("Search above, or open All or a list.")
        app.wait_text("Add password")

        generated = self.add_login("Mail", "pat@example.org")
        self.assertEqual(self.shown_password(), generated)
        self.add_login("Bank", "pat", "bank-password-1")
        self.add_login("Shop", "pat.s", "shop-password-2")

        # The search follows each keystroke.
        app.type("Search", "ma")
        self.wait_rows(["Mail"])
        app.type("Search", "pat")
        self.wait_rows(["Bank", "Mail", "Shop"])
        app.type("Search", "sho")
        self.wait_rows(["Shop"])
        search = app.field("Search")
        # Ctrl+A, then Backspace.
        app.driver.command("POST", f"/element/{search[ELEMENT]}/value",
                           {"text": "\ue009a\ue000\ue003"})
        app.wait_text("Search above, or open All or a list.")

        # What was stored is what the dialog showed, read back after a new sync.
        app.navigate("/vault")
        app.wait_path("/vault")
        app.click("Passwords")
        app.click("All (3)")
        self.wait_rows(["Bank", "Mail", "Shop"])
        self.click_element(self.element(ROW, "Mail", what="the Mail row"))
        self.viewing("Mail")
        self.assertEqual(self.shown_password(), generated)
        self.app.shoot("passwords-item")

        # A new list, then two rows picked with Shift and dragged onto it.
        app.click("New list")
        app.type("Name", "Work")
        app.click("Create list")
        app.wait_text("No passwords here yet. Use “Add password”.")
        self.click_element(self.element(
            "return document.querySelector('.crumbs button.crumb')", what="the root crumb"))
        app.click("All (3)")
        self.wait_rows(["Bank", "Mail", "Shop"])
        self.click_element(self.element(ROW, "Bank", what="the Bank row"))
        self.click_element(self.element(ROW, "Mail", what="the Mail row"), shift=True)
        app.wait_text("2 selected. Drag them onto a folder above to move them.")
        app.wait_text("2 passwords selected. Drag them onto a list to move them.")
        self.app.shoot("passwords-picked")
        app.script(DRAG, self.element(ROW, "Bank", what="the Bank row"),
                   self.element(TILE, "Work", what="the Work tile"))
        app.wait_text("Moved 2 passwords to Passwords › Work.")
        wait_for(lambda: "Work (2)" in app.script(
            "return arguments[0].textContent", self.element(TILE, "Work")),
            what="the Work count")
        self.click_element(self.element(TILE, "Work", what="the Work tile"))
        self.wait_rows(["Bank", "Mail"])
        self.assertNotIn("U: pat · ", app.text())

        # At the smallest window nothing runs off to the side.
        window = XWindow.find(self.sandbox, "main")
        self.sandbox.x("xdotool", "windowsize", window.id, "420", "480")
        wait_for(lambda: app.script("return innerWidth") <= 440, what="the small window")
        width, inner = app.script(OVERFLOW)
        self.assertLessEqual(width, inner)
        self.app.shoot("passwords-small")
        self.sandbox.x("xdotool", "windowsize", window.id, "1100", "760")

        app.click("Delete list")
        app.wait_text("Delete “Passwords › Work” and its 2 passwords?")
        app.click("Delete it")
        wait_for(lambda: not app.script(TILE, "Work"), 60, what="the list to go")
        app.wait_text("All (1)")
        app.click("All (1)")
        self.wait_rows(["Shop"])


if __name__ == "__main__":
    unittest.main()
