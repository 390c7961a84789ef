"""The app as one web device of its account: it stays one device across
restarts, hears another device's changes, takes values sent to it, copies
them under the organisation's clearing time, logs the copies and keeps working
once removed. Another device of the account is played by the test phone."""

import unittest

from app_pages import open_app
from harness import wait_for
from service_support import new_account, start_service

PASSWORD = "correct horse battery"
LOCKED = "Enter your password to open your vault."
REVOKED = ("This browser was removed from your devices. It keeps working here; sign in again "
           "to set it up as a device.")
REFUSED = "A message from Intruder was refused: it could not be verified as yours."


class DeviceRuntimeSuite(unittest.TestCase):
    """One app, one service and a phone of the account, per test."""

    def setUp(self):
        start_service(self)
        self.account = new_account(self, self.service, "ann", PASSWORD, enrol=True)
        self.phone = self.account.phone
        self.app = None

    def open_app(self):
        self.app = open_app(self, self.service, self.sandbox)
        return self.app

    def sign_in(self):
        self.app.sign_in(self.account.email, PASSWORD, self.account.authenticator.next_code)

    def web_devices(self):
        return [d for d in self.phone.do("devices")["devices"]
                if d["platform"] == "web" and d["revokedAt"] is None]

    def the_web_device(self):
        """The app's own device, once it has registered it."""
        wait_for(lambda: len(self.web_devices()) > 0, what="the app's web device")
        devices = self.web_devices()
        self.assertEqual(len(devices), 1, devices)
        return devices[0]["id"]

    def inbox(self):
        return self.app.script(
            "return document.querySelector('[aria-label=\"Sent to this browser\"]')"
            "?.innerText.replace(/\\s+/g, ' ') ?? ''")

    def accepted_pin(self):
        """The app's sealed organisation pin once it holds an accepted policy, else None.
        With a signed policy in it the pin is more than twice the size of one without
        (about 350 characters against 160); it is sealed again at each newer version."""
        pin = self.service.value("SELECT sealed_pin FROM tenant_pins")
        return pin if len(pin) > 250 else None

    def audit_devices(self, action):
        return self.service.value(
            f"SELECT device_id FROM audit_events WHERE action = '{action}'").split()


class OneDeviceAcrossRestartsAndRemoval(DeviceRuntimeSuite):
    def test_one_web_device_after_restart_and_working_once_removed(self):
        app = self.open_app()
        self.sign_in()
        first = self.the_web_device()
        seen = f"SELECT coalesce(last_seen_at, 0) FROM devices WHERE id = '{first}'"
        wait_for(lambda: int(self.service.value(seen)) > 0, what="the first socket")
        before = int(self.service.value(seen))

        app.close(self.sandbox)
        app = self.open_app()
        app.wait_text(LOCKED)
        app.type("Password", PASSWORD)
        app.click("Unlock")
        app.wait_path("/vault")
        self.assertEqual(self.the_web_device(), first)
        # The app has taken up its stored device once its socket announces it again.
        wait_for(lambda: int(self.service.value(seen)) > before, what="the device taken up again")

        self.phone.do("remove", id=first)
        app.wait_text(REVOKED)
        self.assertEqual(self.web_devices(), [])
        app.click("Passwords")
        app.wait_path("/passwords")
        app.click("Settings")
        app.wait_path("/settings")
        app.wait_text(REVOKED)


class SentValues(DeviceRuntimeSuite):
    def test_a_sent_password_is_copied_cleared_and_logged_and_forgeries_refused(self):
        app = self.open_app()
        self.sign_in()
        web = self.the_web_device()

        # A policy published while the app is open reaches it, even this early, when its
        # socket may not be up yet to hear the service's notice.
        self.phone.do("policy", clipClearSeconds=20)
        wait_for(self.accepted_pin, what="the first policy taken in by the app")

        # The item saved on the phone reaches the app through the service's notice; a
        # value sent before the app has caught up is named without a title, so it is
        # dismissed and sent again until the line names the item.
        item = self.phone.do("save", title="Bank", password="s3cret-pw")["itemId"]
        for attempt in range(10):
            self.phone.do("clip", to=web, itemId=item, value="s3cret-pw")
            wait_for(lambda: "Test phone sent the password" in self.inbox(),
                     what=f"the sent password in the inbox ({self.inbox()!r})")
            if "Test phone sent the password for Bank." in self.inbox():
                break
            app.click("Dismiss")
            wait_for(lambda: self.inbox() == "", what="the line dismissed")
        self.assertIn("Test phone sent the password for Bank.", self.inbox())

        # The next version comes with the notice, and sets the clearing time.
        first = self.accepted_pin()
        self.phone.do("policy", clipClearSeconds=10)
        wait_for(lambda: self.accepted_pin() not in (None, first),
                 what="the next policy taken in by the app")
        app.click("Copy")
        wait_for(lambda: "Copied. The clipboard is cleared in 10 seconds." in self.inbox(),
                 what=f"the copy notice ({self.inbox()!r})")
        self.assertEqual(self.sandbox.clipboard(), "s3cret-pw")
        wait_for(lambda: self.sandbox.clipboard() == "", what="the clipboard emptied")
        wait_for(lambda: "Test phone sent" not in self.inbox(), what="the line gone")

        # The copy reaches the service as a batch signed by the app's device.
        wait_for(lambda: self.audit_devices("item.copy") == [web],
                 what=f"the logged copy ({self.audit_devices('item.copy')!r})")

        self.phone.do("clip", to=web, itemId=item, value="evil", forged=True)
        wait_for(lambda: REFUSED in self.inbox(), what=f"the refused line ({self.inbox()!r})")
        self.assertNotIn("evil", app.text())


if __name__ == "__main__":
    unittest.main()
