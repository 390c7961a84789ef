"""The checklist page in the real app against the reference service: ticks,
marks, links and notes that outlive a restart, the user's own checklists on a
folder, and the section lists of a vault made at sign-up."""

import time
import unittest

from app_pages import open_app
from harness import wait_for
from service_support import Authenticator, new_account, start_service

PASSWORD = "correct horse battery"
HOLDERS = ["Ann", "Bo", "Cy"]


class ChecklistPage(unittest.TestCase):
    def setUp(self):
        start_service(self)
        self.app = None

    def open_app(self):
        self.app = open_app(self, self.service, self.sandbox)
        return self.app

    def open_checklist(self):
        app = self.app
        app.click("Checklist")
        app.wait_path("/checklist")
        app.wait_text("Overall progress")

    def labels(self, no):
        return self.app.script(
            "return [...document.querySelectorAll(arguments[0])].map((l) => l.textContent)",
            f"#section-{no} .checklist-row__label")

    def open_section(self, no):
        app = self.app
        wait_for(lambda: app.script(f"return !!document.querySelector('#section-{no}')"),
                 what=f"section {no}")
        if not app.script(f"return document.querySelector('#section-{no}').open"):
            self.app.click_css(f"#section-{no} > summary")

    def blur(self):
        self.app.click_css("h1")

    def checked(self, label):
        return self.app.script("return arguments[0].checked", self.app.field(label))

    def test_progress_outlives_a_restart_and_own_checklists_keep_their_ticks(self):
        account = new_account(self, self.service, "ann", PASSWORD)
        account.phone.do("list", name="Papers")
        account.phone.do("attach", folder="Papers", title="Will", name="will.txt", text="kept")
        app = self.open_app()
        app.sign_in(account.email, PASSWORD, account.authenticator.next_code)
        self.open_checklist()
        app.wait_text("Nothing is saved until you tick something.")

        self.open_section(1)
        first, second, third = self.labels(1)[:3]
        section_title = app.script(
            "return document.querySelector('#section-1 .checklist-section__title').textContent"
        ).split(". ", 1)[1]
        self.app.click_field(first)
        self.app.click_css(f'[aria-label="Details for {second}"]')
        self.app.click_field("Not applicable to me")
        self.app.click_css(f'[aria-label="Details for {second}"]')
        self.app.click_css(f'[aria-label="Details for {third}"]')
        app.click("Link a vault item")
        app.wait_text("List or folder")
        app.click("Papers")
        app.click("Will")
        app.type(f"Where it is kept, for {third}", "In the safe")
        self.blur()
        app.type(f"Notes for {section_title}", "Ask the attorney")
        self.blur()
        app.click("Mark reviewed today")
        app.wait_text("All changes saved")
        wait_for(lambda: "Saving…" not in app.text(), what="every save")
        self.assertEqual(app.alert(), "")
        self.assertEqual(app.script(
            "return [...document.querySelectorAll('#section-1 .checklist-row__summary')]"
            ".map((e) => e.textContent)"), ["not applicable", "1 linked · note"])
        app.shoot("checklist-ticked")
        self.app.fits(self, "checklist")

        app.close(self.sandbox)
        app = self.open_app()
        app.wait_text("Enter your password to open your vault.")
        app.type("Password", PASSWORD)
        app.click("Unlock")
        app.wait_path("/vault")
        self.open_checklist()
        self.open_section(1)
        wait_for(lambda: self.checked(first), what="the tick after the restart")
        self.assertFalse(self.checked(second))
        rows = app.script(
            "return [...document.querySelectorAll('#section-1 .checklist-row__summary')]"
            ".map((e) => e.textContent)")
        self.assertEqual(rows, ["not applicable", "1 linked · note"])
        self.app.click_css(f'[aria-label="Details for {third}"]')
        link = app.control("Will")
        self.assertIn("item=", app.script("return arguments[0].getAttribute('href')", link))
        self.assertEqual(app.script("return arguments[0].value",
                                    app.field(f"Where it is kept, for {third}")), "In the safe")
        self.assertEqual(app.script("return arguments[0].value",
                                    app.field(f"Notes for {section_title}")), "Ask the attorney")
        self.assertIn(f"Last reviewed {time.strftime('%d %B %Y')}.", app.text())
        self.assertNotIn("Nothing is saved until you tick something.", app.text())

        # A checklist of one's own, used on a folder, taken off and used again.
        self.app.click_css(".checklist-manage > summary")
        app.click("New checklist")
        app.type("Checklist name", "Move house")
        # Typed line ends do not reach a text area through WebDriver: the outline is put in.
        app.script("const area = arguments[0]; area.value = arguments[1];"
                   "area.dispatchEvent(new Event('input', { bubbles: true }));",
                   app.field("Checklist outline"), "# Boxes\nTape\nLabels")
        app.wait_text("1 section, 2 things to tick.")
        app.click("Save checklist")
        app.wait_text("Saved.")
        app.wait_text("Move house 2 things")
        self.app.choose("Folder to use it on", "Papers")
        self.app.choose("Checklist to use", "Move house")
        app.click("Use it there")
        app.wait_text("Added. Pick it in the Checklist box above.")
        wait_for(lambda: app.script("return document.querySelector('h1').textContent")
                 == "Move house checklist — Papers", what="the checklist on Papers")
        self.open_section(1)
        self.app.click_field("Tape")
        app.wait_text("All changes saved")
        wait_for(lambda: "Saving…" not in app.text(), what="the save")
        app.shoot("checklist-own")

        app.click("Stop using “Move house on Papers”")
        app.wait_text("Taken off. What was ticked is kept if you add it again.")
        self.assertEqual(app.script("return document.querySelector('h1').textContent"),
                         "Ostervane checklist")
        self.app.choose("Folder to use it on", "Papers")
        self.app.choose("Checklist to use", "Move house")
        app.click("Use it there")
        wait_for(lambda: app.script("return document.querySelector('h1').textContent")
                 == "Move house checklist — Papers", what="the checklist on Papers again")
        self.open_section(1)
        wait_for(lambda: self.checked("Tape"), what="the kept tick")
        self.assertFalse(self.checked("Labels"))

    def test_the_lists_of_a_vault_made_at_sign_up_are_already_there(self):
        app = self.open_app()
        email = f"bo{time.monotonic_ns()}@example.org"
        app.start_sign_up(email, PASSWORD)
        app.wait_text("6-digit code from the app")
        secret = app.script("return document.querySelector('.totp-key code').textContent")
        app.type("6-digit code from the app", Authenticator(secret).next_code)
        app.click("Confirm")
        # The wizard's last step issues the first emergency kit.
        app.make_kit(HOLDERS)
        app.wait_path("/vault")
        self.open_checklist()
        app.shoot("checklist-new-vault")
        app.click("Create the 15 Ostervane folders")
        app.wait_text("All 15 lists are already there.")


if __name__ == "__main__":
    unittest.main()
