"""Passkeys made in the real app's web view (WebKitGTK's crypto.subtle) by the
desktop core's authenticator, checked by the independent verifier: alone, and
through the page's own desktop-core module signed in to a reference service."""

import base64
import json
import subprocess
import unittest

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.hazmat.primitives.asymmetric.utils import decode_dss_signature

from harness import CEILING, ROOT, Sandbox, WebDriver
from service_support import start_with_account
from test_bridge_and_files import wait_for_core
from test_core_account import FIND_CORE, HANDLE, core_modules

# The verifier runs on Debian's interpreter, where python3-cbor2 is installed,
# whichever Python runs the suites.
SYSTEM_PYTHON = "/usr/bin/python3"


def check(request):
    """The verifier's problems with one registration and its assertions."""
    done = subprocess.run([SYSTEM_PYTHON, str(ROOT / "tests/passkeys/verify_passkey.py")],
                          input=json.dumps(request), capture_output=True, text=True, timeout=CEILING)
    if not done.stdout.strip():
        raise RuntimeError(f"the verifier failed: {done.stderr}")
    return json.loads(done.stdout)["problems"]


def page_module(path, name):
    """A web module bundled for the page, defining `name` when run before a script."""
    return subprocess.run(
        [str(ROOT / "node_modules/.bin/esbuild"), str(ROOT / path), "--bundle", "--format=iife",
         f"--global-name={name}", "--target=es2020"],
        check=True, capture_output=True, text=True).stdout


def b64u(text):
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


# Finds the main page's desktop-core chunk and imports it: the module is loaded
# once, so this is the running core.
CORE = """
const done = arguments[arguments.length - 1];
(async () => {
  const main = document.querySelector('script[type=module]').src;
  const text = await (await fetch(main)).text();
  const name = /import\\(`\\.\\/(core-[\\w-]+\\.js)`\\)/.exec(text)[1];
  const { core } = await import(new URL(name, main).href);
  const origin = 'https://login.example.com';
  return {
    create: await core.handle({ type: 'credentialCreate', origin, rpId: 'example.com',
                                challenge: 'Y2g', user: { id: 'AQ', name: 'ann' } }),
    badRp: await core.handle({ type: 'credentialCreate', origin, rpId: 'co.uk',
                               challenge: 'Y2g', user: { id: 'AQ', name: 'ann' } }),
    autofill: await core.handleFrame({ type: 'c.autofill' },
                                     { page: true, tabId: 1, frameId: 0, url: origin, topUrl: origin }),
    unknown: await core.handleFrame({ type: 'menu.fill' },
                                    { page: true, tabId: 1, frameId: 0, url: origin, topUrl: origin }),
  };
})().then(done, (error) => done({ error: String(error) }));
"""


class Passkeys(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sandbox = Sandbox()
        cls.driver = WebDriver(cls.sandbox)
        cls.main, _ = cls.driver.handles()
        cls.driver.switch_to(cls.main)
        cls.driver.script(page_module("tests/e2e/passkeys_page.ts", "passkeysPage")
                          + "window.passkeysPage = passkeysPage;")

    @classmethod
    def tearDownClass(cls):
        cls.driver.close()
        cls.sandbox.close()

    def page(self, call, *args):
        self.driver.switch_to(self.main)
        return self.driver.async_script(
            "const done = arguments[arguments.length - 1];"
            f"window.passkeysPage.{call}(...Array.from(arguments).slice(0, -1))"
            ".then(done, (error) => done({error: String(error)}));", *args)

    def test_passkeys_from_the_web_view_pass_the_verifier(self):
        for rp_id, origin in (("example.com", "https://login.example.com"),
                              ("localhost", "http://localhost:8080")):
            requests = self.page("makePasskeys", rp_id, origin)
            self.assertIsInstance(requests, list, requests)
            self.assertEqual(len(requests), 2)
            for request in requests:
                self.assertEqual(check(request), [], request["uv"])
                flags = b64u(request["registration"]["authenticatorData"])[32]
                self.assertEqual(flags, 0x5D if request["uv"] else 0x59)

    def test_a_high_r_is_encoded_with_a_leading_zero(self):
        made = self.page("highRSignature")
        self.assertIsNotNone(made, "no signature with a high r in 64 tries")
        der = b64u(made["der"])
        self.assertEqual(der[2:5], bytes([0x02, 33, 0x00]))
        r, _ = decode_dss_signature(der)
        self.assertGreaterEqual(r >> 255, 1)
        key = serialization.load_der_public_key(b64u(made["spki"]))
        key.verify(der, b64u(made["data"]), ec.ECDSA(hashes.SHA256()))

    def test_the_running_core_answers_while_signed_out(self):
        wait_for_core(self.sandbox)
        self.driver.switch_to(self.main)
        answers = self.driver.async_script(CORE)
        self.assertEqual(answers, {
            "create": {"ok": False, "error": {"status": 423, "code": "locked"}},
            "badRp": {"ok": False, "error": {"status": 400, "code": "bad_rp_id"}},
            "autofill": {"ok": True, "value": {"filled": False, "reason": "none"}},
            "unknown": {"ok": False, "error": {"status": 400, "code": "bad_request"}},
        })


PASSWORD = "passkeys core password 1"
ORIGIN = "https://login.example.com"


class SignedInCorePasskeys(unittest.TestCase):
    """The running core, signed in through its message table only."""

    @classmethod
    def setUpClass(cls):
        cls.account = start_with_account(cls, "passkeys", PASSWORD)
        cls.driver = WebDriver(cls.sandbox, args=(f"--service-origin={cls.service.origin}",))
        cls.addClassCleanup(cls.driver.close)
        cls.main, _ = cls.driver.handles()
        wait_for_core(cls.sandbox)
        cls.driver.switch_to(cls.main)
        if cls.driver.async_script(FIND_CORE, core_modules()) is not True:
            raise RuntimeError("the main page has no desktop core module")

    def handle(self, message):
        self.driver.switch_to(self.main)
        return self.driver.async_script(HANDLE, message)

    def ok(self, message):
        reply = self.handle(message)
        self.assertTrue(reply.get("ok"), f"{message['type']}: {reply}")
        return reply["value"]

    def test_passkeys_made_by_the_core_pass_the_verifier(self):
        self.ok({"type": "signIn", "server": self.service.origin, "email": self.email,
                 "password": PASSWORD})
        state = self.ok({"type": "signInCode", "code": self.account.authenticator.next_code()})
        self.assertEqual(state["state"], "unlocked")

        user = {"id": "dXNlci0x", "name": "ann@example.com"}
        created = self.ok({"type": "credentialCreate", "origin": ORIGIN, "rpId": "example.com",
                           "challenge": "Y3JlYXRl", "user": user})
        credential = created["credential"]
        self.assertEqual(self.handle({"type": "credentialCreate", "origin": ORIGIN,
                                      "rpId": "example.com", "challenge": "Y3JlYXRl",
                                      "user": user, "exclude": [credential["id"]]}),
                         {"ok": False, "error": {"status": 409, "code": "excluded"}})
        listed = self.ok({"type": "credentialPasskeys", "origin": ORIGIN, "rpId": "example.com"})
        self.assertEqual(listed, {"rpId": "example.com", "passkeys": [
            {"id": credential["id"], "title": "example.com", "userName": "ann@example.com"}]})
        asserted = self.ok({"type": "credentialAssert", "origin": ORIGIN, "rpId": "example.com",
                            "challenge": "Z2V0", "id": credential["id"]})["credential"]
        self.assertEqual(asserted["userHandle"], "dXNlci0x")
        self.assertEqual(check({"rpId": "example.com", "registration": credential,
                                "assertions": [asserted]}), [])
        # The passkey answers for its own relying party only.
        self.assertEqual(self.handle({"type": "credentialAssert", "origin": "https://example.org",
                                      "challenge": "Z2V0", "id": credential["id"]}),
                         {"ok": False, "error": {"status": 404, "code": "not_found"}})


if __name__ == "__main__":
    unittest.main()
