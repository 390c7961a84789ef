"""The vault menu's administration in the real app: a vault password set,
changed and removed, self-destruct times acted on by the service at the next
sign-in, a vault deleted by typing its name, and an export saved in
Downloads. One account and one app serve every journey, each in vaults of its
own."""

import datetime
import json
import unittest

from app_pages import signed_in_app
from harness import wait_for

PASSWORD = "correct horse battery"
VAULT_PASSWORD = "a vault's own words"
NEW_VAULT_PASSWORD = "other own words here"

TILE_NAMES = """
return [...document.querySelectorAll('.vault-tile span')].map((span) => span.textContent);
"""


def local_minute(moment):
    return moment.astimezone().strftime("%Y-%m-%dT%H:%M")


class VaultAdminJourneys(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.account = signed_in_app(cls, "vic", PASSWORD)

    # What a user does.

    def menu_entries(self, name):
        self.app.click_css(f"[aria-label='{name} menu']")
        entries = wait_for(lambda: self.app.script(
            "return [...document.querySelectorAll('[role=menu] [role=menuitem], [role=menu] button')]"
            ".map((e) => e.textContent.trim())"), what="the menu's entries")
        self.app.script("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape'}))")
        return entries

    def open_vault(self, name):
        self.app.all_vaults()
        self.app.press(self.app.vault_tile(name))

    def tick(self):
        self.app.click_css(".admin-panel input[type=checkbox]")

    def vault_names(self):
        self.app.all_vaults()
        return self.app.script(TILE_NAMES)

    def set_destroy_after(self, vault, moment, grace):
        app = self.app
        app.menu(vault, "Self-destruct")
        app.wait_text("For things nobody should ever see.")
        self.enter_time(moment)
        app.set_value("Time to cancel once the keys are used after that", str(grace))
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
        self.assertEqual(app.script("return arguments[0].type", app.field("Destroy after")),
                         "datetime-local")
        app.set_value("Destroy after", wanted)

    def sign_in_again(self):
        app = self.app
        app.click("Sign out")
        app.wait_path("/login")
        app.sign_in(self.email, PASSWORD, self.account.authenticator.next_code)
        app.wait_text("Search vaults")

    # The journeys.

    def test_1_vault_password_set_changed_and_removed(self):
        app = self.app
        app.new_vault("Private")
        app.menu("Private", "Vault password")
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

        app.menu("Private", "Lock Private")
        app.wait_text("Search vaults")
        app.press(app.vault_tile("Private"))
        app.type("Vault password", VAULT_PASSWORD)
        app.click("Open")
        app.wait_alert("That is not your vault password")
        app.type("Vault password", NEW_VAULT_PASSWORD)
        app.click("Open")
        app.wait_text("New list or folder")

        app.menu("Private", "Vault password")
        app.click("Remove vault password")
        app.wait_text("Your master password will open “Private” again.")
        app.type("Current vault password", NEW_VAULT_PASSWORD)
        app.click("Remove vault password")
        app.wait_text("Vault password removed.")
        app.wait_text("Give “Private” a password of its own.")
        app.click("Cancel")

        app.menu("Private", "Lock Private")
        app.press(app.vault_tile("Private"))
        app.type("Master password", PASSWORD)
        app.click("Open")
        app.wait_text("New list or folder")

    def test_2_self_destruct_at_the_next_sign_in_and_a_countdown_cancelled(self):
        app = self.app
        now = datetime.datetime.now(datetime.timezone.utc)
        app.new_vault("Burn")
        self.set_destroy_after("Burn", now - datetime.timedelta(minutes=1), 0)
        stored = self.service.value("SELECT destroy_after FROM vault_destroy")
        sent = datetime.datetime.fromisoformat(stored.replace("Z", "+00:00"))
        self.assertEqual(sent.replace(second=0, microsecond=0),
                         (now - datetime.timedelta(minutes=1)).replace(second=0, microsecond=0))
        app.click("Close")

        app.new_vault("Slow burn")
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
        app.menu("Slow burn", "Self-destruct")
        app.wait_text("Countdown running: this vault is destroyed at")
        app.shoot("self-destruct-countdown")
        app.click_within(".admin-panel", "Set to destroy after", "Cancel the self-destruct")
        wait_for(lambda: "Countdown running" not in app.text()
                 and "Set to destroy after" not in app.text(), what="the self-destruct cleared")
        self.assertNotIn("This vault is destroyed at", app.text())
        self.assertEqual(self.service.value(
            "SELECT count(*) FROM vault_destroy WHERE pending_at IS NOT NULL"), "0")
        app.click("Close")

    def test_3_delete_a_vault_by_typing_its_name(self):
        app = self.app
        app.new_vault("Scrap")
        app.menu("Scrap", "Delete vault")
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
        app.new_vault("Trip/Plans")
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

        app.menu("Trip/Plans", "Export")
        saved = self.sandbox.home / "Downloads" / "tessalock-Trip-Plans.json"
        wait_for(lambda: saved.exists() and saved.stat().st_size > 0,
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
