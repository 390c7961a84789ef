"""The vault menu's administration in the real app: a vault password set,
changed and removed, self-destruct times acted on by the service at the next
sign-in, a vault deleted by typing its name, and an export saved in
Downloads. One account and one app serve every journey, each in vaults of its
own."""

import datetime
import json
import os
import unittest

from app_pages import ELEMENT, AppPages
from harness import wait_for
from service_support import start_with_account

PASSWORD = "correct horse battery"
VAULT_PASSWORD = "a vault's own words"
NEW_VAULT_PASSWORD = "other own words here"

BUTTON_WITHIN = """
const [selector, within, text] = arguments;
const words = (s) => (s || '').replace(/\\s+/g, ' ').trim();
const shown = (e) => e.getClientRects().length > 0;
for (const box of document.querySelectorAll(selector)) {
  if (!shown(box) || !words(box.innerText).includes(within)) continue;
  const button = [...box.querySelectorAll('button, a, [role=menuitem]')]
    .find((b) => words(b.textContent) === text && shown(b));
  if (button) return button;
}
return null;
"""

TILE = """
return [...document.querySelectorAll('.vault-tile')]
  .find((tile) => tile.querySelector('span')?.textContent === arguments[0]) || null;
"""

TILE_NAMES = """
return [...document.querySelectorAll('.vault-tile span')].map((span) => span.textContent);
"""

# Sets a control's value as picking it would.
SET_VALUE = """
const [element, value] = arguments;
const prototype = Object.getPrototypeOf(element);
Object.getOwnPropertyDescriptor(prototype, 'value').set.call(element, value);
element.dispatchEvent(new Event('input', { bubbles: true }));
element.dispatchEvent(new Event('change', { bubbles: true }));
"""

# Picks an option of a select as a user's choice would.
CHOOSE = """
const [element, value] = arguments;
element.value = value;
element.dispatchEvent(new Event('change', { bubbles: true }));
"""


def local_minute(moment):
    return moment.astimezone().strftime("%Y-%m-%dT%H:%M")


class VaultAdminJourneys(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.account = start_with_account(cls, "vic", PASSWORD)
        cls.app = AppPages(cls.sandbox, cls.service)
        cls.addClassCleanup(cls.app.close)
        cls.app.sign_in(cls.email, PASSWORD, cls.account.authenticator.next_code)
        cls.app.wait_text("Search vaults")

    # What a user does.

    def element(self, script, *args, what="element"):
        app = self.app
        return wait_for(lambda: app.script(script, *args), 60,
                        what=f"{what} on {app.path()}: {app.text()[:400]!r}")

    def click_element(self, found):
        self.app.driver.command("POST", f"/element/{found[ELEMENT]}/click", {})

    def menu(self, name, entry):
        self.click_element(self.app.css(f"[aria-label='{name} menu']"))
        self.click_element(self.element(BUTTON_WITHIN, "[role=menu]", entry, entry,
                                        what=f"{entry!r} in the menu"))

    def menu_entries(self, name):
        self.click_element(self.app.css(f"[aria-label='{name} menu']"))
        entries = wait_for(lambda: self.app.script(
            "return [...document.querySelectorAll('[role=menu] [role=menuitem], [role=menu] button')]"
            ".map((e) => e.textContent.trim())"), what="the menu's entries")
        self.app.script("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape'}))")
        return entries

    def all_vaults(self):
        if self.app.has_control("Vaults ▾"):
            self.app.click("Vaults ▾")
            self.click_element(self.element(BUTTON_WITHIN, "[role=menu]", "All vaults",
                                            "All vaults"))
        self.app.wait_text("Search vaults")

    def new_vault(self, name):
        self.all_vaults()
        self.app.click("New vault")
        self.app.type("Name, e.g. “Business” or “Family”", name)
        self.app.click("Create")
        self.app.wait_text("New list or folder")

    def open_vault(self, name):
        self.all_vaults()
        self.click_element(self.element(TILE, name, what=f"the {name} tile"))

    def tick(self):
        self.click_element(self.app.css(".admin-panel input[type=checkbox]"))

    def vault_names(self):
        self.all_vaults()
        return self.app.script(TILE_NAMES)

    def set_destroy_after(self, vault, moment, grace):
        app = self.app
        self.menu(vault, "Self-destruct")
        app.wait_text("For things nobody should ever see.")
        self.enter_time(moment)
        app.script(CHOOSE, app.field("Time to cancel once the keys are used after that"),
                   str(grace))
        app.type("Type the vault’s name to confirm", vault + " ")
        self.assertTrue(app.script("return arguments[0].disabled",
                                   app.control("Set self-destruct")))
        app.type("Type the vault’s name to confirm", vault)
        app.click("Set self-destruct")
        app.wait_text("Set to destroy after")

    def enter_time(self, moment):
        """Sets "Destroy after" to the local minute of `moment`. WebDriver's
        keys land in the web view's date and time editor part by part, not as
        a user's typing does, so the value is set as picking it would."""
        app = self.app
        wanted = local_minute(moment)
        field = app.field("Destroy after")
        self.assertEqual(app.script("return arguments[0].type", field), "datetime-local")
        app.script(SET_VALUE, field, wanted)
        wait_for(lambda: app.script("return arguments[0].value", field) == wanted,
                 what="the chosen time in 'Destroy after'")

    def sign_in_again(self):
        app = self.app
        app.click("Sign out")
        app.wait_path("/login")
        app.sign_in(self.email, PASSWORD, self.account.authenticator.next_code)
        app.wait_text("Search vaults")

    # The journeys.

    def test_1_vault_password_set_changed_and_removed(self):
        app = self.app
        self.new_vault("Private")
        self.menu("Private", "Vault password")
        app.wait_text("Give “Private” a password of its own.")
        app.shoot("vault-password-set")
        app.type("Vault password", VAULT_PASSWORD)
        app.type("Type it again", VAULT_PASSWORD + "x")
        self.tick()
        app.click("Set vault password")
        app.wait_alert("The two entries do not match.")
        app.type("Type it again", VAULT_PASSWORD)
        app.click("Set vault password")
        app.wait_text("Vault password set.")
        app.wait_text("“Private” has its own password.")
        app.shoot("vault-password-menu")

        app.click("Change vault password")
        app.type("Current vault password", "not the password")
        app.type("New vault password", NEW_VAULT_PASSWORD)
        app.type("Type it again", NEW_VAULT_PASSWORD)
        self.tick()
        app.click("Save new password")
        app.wait_alert("That is not the current vault password.")
        app.type("Current vault password", VAULT_PASSWORD)
        app.click("Save new password")
        app.wait_text("Vault password changed.")

        self.menu("Private", "Lock Private")
        app.wait_text("Search vaults")
        self.click_element(self.element(TILE, "Private", what="the Private tile"))
        app.type("Vault password", VAULT_PASSWORD)
        app.click("Open")
        wait_for(lambda: app.alert() is not None, what="the old vault password refused")
        app.type("Vault password", NEW_VAULT_PASSWORD)
        app.click("Open")
        app.wait_text("New list or folder")

        self.menu("Private", "Vault password")
        app.click("Remove vault password")
        app.wait_text("Your master password will open “Private” again.")
        app.type("Current vault password", NEW_VAULT_PASSWORD)
        app.click("Remove vault password")
        app.wait_text("Vault password removed.")
        app.wait_text("Give “Private” a password of its own.")
        app.click("Cancel")

        self.menu("Private", "Lock Private")
        self.click_element(self.element(TILE, "Private", what="the Private tile"))
        app.type("Master password", PASSWORD)
        app.click("Open")
        app.wait_text("New list or folder")

    def test_2_self_destruct_at_the_next_sign_in_and_a_countdown_cancelled(self):
        app = self.app
        now = datetime.datetime.now(datetime.timezone.utc)
        self.new_vault("Burn")
        self.set_destroy_after("Burn", now - datetime.timedelta(minutes=1), 0)
        stored = self.service.value("SELECT destroy_after FROM vault_destroy")
        sent = datetime.datetime.fromisoformat(stored.replace("Z", "+00:00"))
        self.assertEqual(sent.replace(second=0, microsecond=0),
                         (now - datetime.timedelta(minutes=1)).replace(second=0, microsecond=0))
        app.click("Close")

        self.new_vault("Slow burn")
        self.set_destroy_after("Slow burn", now - datetime.timedelta(minutes=1), 60)
        app.wait_text(", then 1 hour to cancel once your keys are used.")
        app.shoot("self-destruct-set")
        app.click("Close")
        self.assertIn("Burn", self.vault_names())

        self.sign_in_again()
        names = self.vault_names()
        self.assertNotIn("Burn", names)
        self.assertIn("Slow burn", names)

        self.open_vault("Slow burn")
        app.wait_text("This vault is destroyed at")
        self.menu("Slow burn", "Self-destruct")
        app.wait_text("Countdown running: this vault is destroyed at")
        app.shoot("self-destruct-countdown")
        self.click_element(self.element(BUTTON_WITHIN, ".admin-panel", "Set to destroy after",
                                        "Cancel the self-destruct"))
        wait_for(lambda: "Countdown running" not in app.text()
                 and "Set to destroy after" not in app.text(), what="the self-destruct cleared")
        self.assertNotIn("This vault is destroyed at", app.text())
        self.assertEqual(self.service.value(
            "SELECT count(*) FROM vault_destroy WHERE pending_at IS NOT NULL"), "0")
        app.click("Close")

    def test_3_delete_a_vault_by_typing_its_name(self):
        app = self.app
        self.new_vault("Scrap")
        self.menu("Scrap", "Delete vault")
        app.wait_text("This deletes Scrap with every list, item and file in it, for good.")
        app.shoot("delete-vault")
        self.assertTrue(app.script("return arguments[0].disabled",
                                   app.control("Delete this vault for good")))
        for typed in ["Scrap ", "scrap"]:
            app.type("Type the vault’s name to confirm", typed)
            self.assertTrue(app.script("return arguments[0].disabled",
                                       app.control("Delete this vault for good")))
        app.type("Type the vault’s name to confirm", "Scrap")
        app.click("Delete this vault for good")
        app.wait_text("Search vaults")
        wait_for(lambda: "Scrap" not in self.vault_names(), what="Scrap gone")

    def test_4_export_saves_the_record_in_downloads(self):
        app = self.app
        self.new_vault("Trip/Plans")
        app.click("New list or folder")
        app.type("New list name", "Tickets")
        app.click("Add")
        app.wait_text("Add item")
        app.click("Add item")
        app.type("Title", "Train")
        app.type("Username or email", "vic@example.org")
        app.type("Password", "rail-pass-1")
        app.click("Save")
        app.wait_text("vic@example.org")

        self.menu("Trip/Plans", "Export")
        saved = self.sandbox.home / "Downloads" / "tessalock-Trip-Plans.json"
        wait_for(lambda: saved.exists() and saved.stat().st_size > 0, 60,
                 what=f"{saved.name} in Downloads")
        text = saved.read_text()
        record = json.loads(text)
        self.assertEqual(text, json.dumps(record, indent=2, ensure_ascii=False))
        self.assertEqual(record["format"], "tessalock-export-1")
        self.assertEqual(record["vault"], "Trip/Plans")
        self.assertIsNone(record["owner"])
        tickets = [folder for folder in record["folders"] if folder["name"] == "Tickets"]
        self.assertEqual(len(tickets), 1)
        self.assertEqual([item["title"] for item in tickets[0]["items"]], ["Train"])


if __name__ == "__main__":
    unittest.main()
