"""The authenticator screen in the real app, tried as a new user would: two
pictures of QR codes (one light on dark) and an export link add accounts
whose codes match oathtool's; a code is copied, starred, renamed and moved into
a new folder; the camera starts with the fake devices and "Stop camera" ends
its track. Runs against the reference service."""

import base64
import subprocess
import tempfile
import time
import unittest
import urllib.parse
from pathlib import Path

from app_pages import signed_in_app
from harness import XWindow, wait_for

PASSWORD = "correct horse battery"

ACME = "JBSWY3DPEHPK3PXP"
BETA = "GEZDGNBVGY3TQOJQ"
GAMMA = bytes(range(1, 11))

ROW = """
return [...document.querySelectorAll('.codes-list .code-row')]
  .find((row) => row.querySelector('.code-name').textContent === arguments[0]) || null;
"""

IN_ROW = """
const row = [...document.querySelectorAll('.codes-list .code-row')]
  .find((row) => row.querySelector('.code-name').textContent === arguments[0]);
return row ? row.querySelector(arguments[1]) : null;
"""

TILE = """
return [...document.querySelectorAll('.folder-tile')]
  .find((tile) => tile.textContent.startsWith(arguments[0])) || null;
"""


def varint(value):
    out = bytearray()
    while True:
        low = value & 0x7F
        value >>= 7
        out.append(low | (0x80 if value else 0))
        if not value:
            return bytes(out)


def field(number, value):
    if isinstance(value, int):
        return varint(number << 3) + varint(value)
    data = value.encode() if isinstance(value, str) else value
    return varint((number << 3) | 2) + varint(len(data)) + data


def export_link(secret, name, issuer):
    """An "Export accounts" link holding one time-based account."""
    account = field(1, secret) + field(2, name) + field(3, issuer) + field(6, 2)
    payload = field(1, account) + field(2, 1) + field(3, 1) + field(4, 0)
    data = urllib.parse.quote(base64.b64encode(payload).decode(), safe="")
    return f"otpauth-migration://offline?data={data}"


def oathtool(secret):
    """The codes of a base32 secret for the step before, now and the step after: the
    page redraws every second, so it may show a code a moment old."""
    now = int(time.time())
    return [subprocess.run(["oathtool", "--totp", "-b", secret, "-N", f"@{at}"],
                           check=True, capture_output=True, text=True).stdout.strip()
            for at in (now - 30, now, now + 30)]


class AuthenticatorJourney(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        signed_in_app(cls, "otto", PASSWORD, args=("--mock-capture-devices",))
        cls.pictures = Path(tempfile.mkdtemp(prefix="codes-", dir=cls.sandbox.root))

        app = cls.app
        app.click("Authenticator")
        app.wait_path("/authenticator")
        app.wait_text("One-time codes for your accounts, kept in your vault")
        app.wait_text("New folder")

    def picture(self, name, uri, inverted=False):
        path = self.pictures / name
        colours = ["--foreground=FFFFFF", "--background=000000"] if inverted else []
        subprocess.run(["qrencode", "-s", "6", *colours, "-o", str(path), uri], check=True)
        return path

    def open_panel(self):
        if not self.app.has_control("Close"):
            self.app.click("Add accounts")
        self.app.wait_text("Choose a picture of the QR code")

    def choose(self, path):
        self.open_panel()
        self.app.send_keys(self.app.css(".codes-add input[type=file]"), str(path))

    def add_found(self, count=1):
        app = self.app
        app.wait_text(f"Found {count} new account")
        app.click(f"Add {count}")
        app.wait_text(f"Added {count} account")

    def show_all(self):
        self.app.press(self.app.find("return [...document.querySelectorAll('.codes-filters button')]"
                                     ".find((b) => b.textContent.startsWith('All')) || null",
                                     what="All"))

    def code_of(self, name):
        self.show_all()
        shown = self.app.find(IN_ROW, name, ".code-digits", what=f"the code of {name}")
        return self.app.script("return arguments[0].textContent", shown).replace(" ", "")

    def assert_code(self, name, secret):
        """The row shows one of the codes oathtool makes of the secret around now."""
        wait_for(lambda: self.code_of(name) in oathtool(secret),
                 what=f"{name} to show a code of its secret")

    def retype(self, label, text):
        """Types over a prefilled field, emptied as the keyboard would (the codes redraw
        every second, which puts back a value emptied without an input event)."""
        found = self.app.field(label)
        self.app.script("const e = arguments[0]; e.focus(); e.select();"
                        "document.execCommand('delete');", found)
        self.app.send_keys(found, text)
        wait_for(lambda: self.app.value(label) == text, what=f"{label!r} to hold {text!r}")

    def test_1_pictures_and_an_export_link_add_accounts(self):
        app = self.app
        self.choose(self.picture("acme.png", f"otpauth://totp/Acme:ann%40example.org?secret={ACME}&issuer=Acme"))
        self.add_found()
        self.assert_code("Acme", ACME)

        self.choose(self.picture("beta.png", f"otpauth://totp/Beta:ann?secret={BETA}&issuer=Beta",
                                 inverted=True))
        self.add_found()
        self.assert_code("Beta", BETA)

        self.open_panel()
        app.type("Or paste a setup key", export_link(GAMMA, "ann@gamma", "Gamma"))
        app.click("Read")
        self.add_found()
        self.assert_code("Gamma", base64.b32encode(GAMMA).decode())
        app.wait_text("3 accounts, codes refresh every 30 seconds")

        # The same picture again is known already.
        self.choose(self.pictures / "acme.png")
        app.wait_text("Those accounts are already here.")
        self.app.shoot("authenticator-add")
        app.click("Close")
        self.show_all()
        self.app.shoot("authenticator-all")

    def test_2_copy_star_rename_and_move(self):
        app = self.app
        self.show_all()
        code = self.code_of("Acme")
        app.press(app.find(IN_ROW, "Acme", ".code-digits", what="the code"))
        app.wait_text("Copied the code for Acme.")
        wait_for(lambda: (text := self.sandbox.clipboard()) != "" and text in oathtool(ACME),
                 what=f"the code on the clipboard (shown {code})")

        app.press(app.find(IN_ROW, "Acme", ".code-star", what="the star"))
        app.wait_text("Acme is a favourite. It shows on the Codes home page.")

        app.press(app.find(
            IN_ROW, "Acme", "button[aria-label='Rename Acme']", what="rename"))
        self.retype("New name for Acme", "Acme Bank")
        app.click("Save")
        app.wait_text("Renamed to Acme Bank.")

        app.click("New folder")
        app.type("Name", "Banks")
        app.click("Make folder")
        app.wait_text("Nothing here yet.")
        app.click("Codes")
        self.show_all()
        app.press(app.find(
            IN_ROW, "Acme Bank", "button[aria-label='Move Acme Bank to']", what="move"))
        menu = app.find(IN_ROW, "Acme Bank", "select.code-move", what="the folders")
        option = app.find(
            "return [...arguments[0].options].find((o) => o.text === 'Banks') || null", menu,
            what="the folder Banks")
        app.press(option)
        app.wait_text("Moved 1 code to Banks.")
        app.find(TILE, "Banks (1)", what="Banks holding one code")
        self.assert_code("Acme Bank", ACME)

        # Dragging a code onto a folder moves it too.
        app.drag(app.find(ROW, "Beta", what="Beta"), app.find(TILE, "Banks", what="Banks"))
        app.wait_text("Moved 1 code to Banks.")
        app.find(TILE, "Banks (2)", what="Banks holding two codes")
        self.assert_code("Beta", BETA)

        app.fits(self, "authenticator", {"width": 800, "height": 600})

    def test_3_the_camera_starts_and_stops(self):
        app = self.app
        self.open_panel()
        window = XWindow.find(self.sandbox, "main")
        self.sandbox.x("xdotool", "windowfocus", "--sync", window.id)
        app.click("Scan with camera")
        app.wait_text("Hold the QR code in front of the camera.")
        wait_for(lambda: app.script(
            "const v = document.querySelector('.codes-video');"
            "const t = v && v.srcObject && v.srcObject.getVideoTracks()[0];"
            "if (t) window.scanTrack = t; return t ? t.readyState : null") == "live",
            what="a live camera track")
        self.app.shoot("authenticator-camera")
        # Pressed from the page: a WebDriver click here at times never returns while the
        # video plays.
        app.script("[...document.querySelectorAll('.codes-camera button')]"
                   ".find((b) => b.textContent === 'Stop camera').click()")
        app.wait_text("Scan with camera")
        self.assertEqual(app.script("return window.scanTrack.readyState"), "ended")
        app.click("Close")


if __name__ == "__main__":
    unittest.main()
