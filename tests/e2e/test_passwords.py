"""The passwords screen in the real app, tried as a new user would: the first
visit makes the vault, a login gets a generated password, the search follows
typing, and rows picked with Shift are dragged onto a new list that is then
deleted. Runs against the reference service."""

import unittest

from app_pages import on_fresh, signed_in_app
from harness import wait_for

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


class PasswordsJourney(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        signed_in_app(cls, "pat", PASSWORD)

    def shift_click(self, found):
        """Shift held down around a pointer click on the row."""
        on_fresh(lambda: self.app.driver.command("POST", "/actions", {"actions": [
            {"type": "key", "id": "keys", "actions": [
                {"type": "keyDown", "value": "\ue008"}, {"type": "pause", "duration": 0},
                {"type": "pause", "duration": 0}, {"type": "keyUp", "value": "\ue008"}]},
            {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
             "actions": [
                 {"type": "pointerMove", "origin": found, "x": 0, "y": 0},
                 {"type": "pointerDown", "button": 0},
                 {"type": "pointerUp", "button": 0},
                 {"type": "pause", "duration": 0}]},
        ]}), found)
        self.app.driver.command("DELETE", "/actions")

    def rows(self):
        return self.app.script(
            "return [...document.querySelectorAll('.passwords-list .item-row-title')]"
            ".map((e) => e.textContent.trim())")

    def wait_rows(self, expected):
        wait_for(lambda: self.rows() == expected,
                 what=f"rows {expected} (shown {self.rows()})")

    def viewing(self, title):
        wait_for(lambda: self.app.script(
            "return document.querySelector('.item-view h2')?.textContent") == title,
            what=f"the view of {title!r}: {self.app.text()[:400]!r}")

    def shown_password(self):
        self.app.click("Show password")
        return self.app.find("return document.querySelector('.item-view .secret')?.textContent",
                             what="the shown password")

    def add_login(self, title, username, password=None):
        app = self.app
        app.click("Add password")
        app.type("Title", title)
        app.type("Username or email", username)
        generated = None
        if password is None:
            app.click("Generate")
            generated = app.find(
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
        app.send_keys(search, "\ue009a\ue000\ue003")
        app.wait_text("Search above, or open All or a list.")

        # What was stored is what the dialog showed, read back after a new sync.
        app.navigate("/vault")
        app.wait_path("/vault")
        app.click("Passwords")
        app.click("All (3)")
        self.wait_rows(["Bank", "Mail", "Shop"])
        app.press(app.find(ROW, "Mail", what="the Mail row"))
        self.viewing("Mail")
        self.assertEqual(self.shown_password(), generated)
        self.app.shoot("passwords-item")

        # A new list, then two rows picked with Shift and dragged onto it.
        app.click("New list")
        app.type("Name", "Work")
        app.click("Create list")
        app.wait_text("No passwords here yet. Use “Add password”.")
        app.press(app.find(
            "return document.querySelector('.crumbs button.crumb')", what="the root crumb"))
        app.click("All (3)")
        self.wait_rows(["Bank", "Mail", "Shop"])
        app.press(app.find(ROW, "Bank", what="the Bank row"))
        self.shift_click(app.find(ROW, "Mail", what="the Mail row"))
        app.wait_text("2 selected. Drag them onto a folder above to move them.")
        app.wait_text("2 passwords selected. Drag them onto a list to move them.")
        self.app.shoot("passwords-picked")
        app.drag(app.find(ROW, "Bank", what="the Bank row"),
                 app.find(TILE, "Work", what="the Work tile"))
        app.wait_text("Moved 2 passwords to Passwords › Work.")
        wait_for(lambda: "Work (2)" in app.script(
            "return arguments[0].textContent", app.find(TILE, "Work")),
            what="the Work count")
        app.press(app.find(TILE, "Work", what="the Work tile"))
        self.wait_rows(["Bank", "Mail"])
        self.assertNotIn("U: pat · ", app.text())

        # At the smallest window nothing runs off to the side.
        app.fits(self, "passwords")

        app.click("Delete list")
        app.wait_text("Delete “Passwords › Work” and its 2 passwords?")
        app.click("Delete it")
        wait_for(lambda: not app.script(TILE, "Work"), what="the list to go")
        app.wait_text("All (1)")
        app.click("All (1)")
        self.wait_rows(["Shop"])


if __name__ == "__main__":
    unittest.main()
