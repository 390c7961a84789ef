"""Documents opened through the desktop core in the real app: a stub
companion program (named by TESSALOCK_OFFICE) that closes a document
unchanged leaves no copy behind, and an edit it makes is kept as a new
version. The account is made outside the app and stored as a sign-in of the
core stores it; the test then unlocks the page's own core through `handle`."""

import base64
import json
import subprocess
import time
import unittest
from pathlib import Path

from harness import CEILING, ROOT, Sandbox, WebDriver
from service_support import ReferenceService, TSX

PASSWORD = "correct horse battery"
FIRST = b"first draft\n"
EDIT = b"an edit in the companion program\n"

# Records each document it is given; appends the edit file's text when there is one.
OFFICE = """#!/bin/sh
here=$(dirname "$0")
printf '%s\\n' "$1" >> "$here/opened"
if [ -f "$here/edit" ]; then cat "$here/edit" >> "$1"; fi
"""

# The main page's own core module, found among the scripts the page loaded,
# answering one message through `handle`.
ASK = r"""
const [message, done] = arguments;
const chunk = /\/core-[\w-]+\.js$/;
async function pageCore() {
  const loaded = [
    ...performance.getEntriesByType('resource').map((entry) => entry.name),
    ...[...document.querySelectorAll('link[rel=modulepreload]')].map((link) => link.href),
  ];
  let found = loaded.find((url) => chunk.test(new URL(url).pathname));
  if (!found) {
    const main = document.querySelector('script[type=module][src]').src;
    const source = await (await fetch(main)).text();
    found = new URL(/\.\/(core-[\w-]+\.js)/.exec(source)[1], main).href;
  }
  return (await import(found)).core;
}
(async () => {
  window.__pageCore ??= await pageCore();
  return window.__pageCore.handle(message);
})().then(done, (error) => done({ thrown: String(error) }));
"""


class CoreDocuments(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sandbox = Sandbox()
        cls.addClassCleanup(cls.sandbox.close)
        cls.service = ReferenceService(cls.sandbox.root)
        cls.addClassCleanup(cls.service.stop)
        made = subprocess.run(
            [str(TSX), "tests/e2e/device/desktop_account.ts", cls.service.origin,
             f"doc{time.monotonic_ns()}@example.org", PASSWORD],
            cwd=ROOT, capture_output=True, text=True, timeout=CEILING, check=True)
        stored = json.loads(made.stdout.strip().splitlines()[-1])
        cls.office = cls.sandbox.root / "office"
        cls.office.mkdir()
        program = cls.office / "plumewick"
        program.write_text(OFFICE)
        program.chmod(0o755)
        cls.driver = WebDriver(cls.sandbox, args=(f"--service-origin={cls.service.origin}",),
                               TESSALOCK_OFFICE=str(program))
        cls.addClassCleanup(cls.driver.close)
        cls.driver.switch_to(cls.driver.handles()[0])

        assert cls.driver.call("store_set", json.dumps({"items": stored})) == [200, "null"]
        state = cls.ask_ok({"type": "unlock", "password": PASSWORD})
        assert state["state"] == "unlocked", state
        lists = cls.ask_ok({"type": "folders"})
        made = cls.ask_ok({"type": "vaultFolderCreate", "name": "Papers", "kind": "folder",
                           "vaultId": lists[0]["vaultId"]})
        cls.folder_id = made["id"]
        cls.ask_ok({"type": "docUploadBytes", "folderId": cls.folder_id, "name": "notes.txt",
                    "mime": "text/plain", "data": base64.b64encode(FIRST).decode()})
        cls.doc_id = cls.docs()[0]["id"]

    @classmethod
    def ask(cls, message):
        return cls.driver.async_script(ASK, message)

    @classmethod
    def ask_ok(cls, message):
        reply = cls.ask(message)
        assert reply.get("ok") is True, (message["type"], reply)
        return reply["value"]

    @classmethod
    def docs(cls):
        return cls.ask_ok({"type": "docList", "folderId": cls.folder_id})["docs"]

    def last_opened(self):
        return Path((self.office / "opened").read_text().splitlines()[-1])

    def test_1_closed_unchanged_leaves_no_copy(self):
        (self.office / "edit").unlink(missing_ok=True)
        opened = self.ask_ok({"type": "docOpen", "id": self.doc_id, "using": "plumewick"})
        self.assertEqual(opened, {"app": "plumewick", "changed": False, "path": None,
                                  "name": "notes.txt"})
        copy = self.last_opened()
        self.assertEqual(copy.name, "notes.txt")
        self.assertFalse(copy.parent.exists(), copy.parent)
        self.assertEqual(self.docs()[0]["versions"], [])

    def test_2_an_edit_is_kept_as_a_new_version(self):
        (self.office / "edit").write_bytes(EDIT)
        opened = self.ask_ok({"type": "docOpen", "id": self.doc_id, "using": "plumewick"})
        copy = self.last_opened()
        self.assertEqual(opened, {"app": "plumewick", "changed": True, "path": str(copy),
                                  "name": "notes.txt"})
        self.assertEqual(copy.read_bytes(), FIRST + EDIT)

        kept = self.ask_ok({"type": "docKeepEdit", "id": self.doc_id, "path": str(copy)})
        self.assertEqual(kept, {"replaced": self.doc_id})
        self.assertFalse(copy.parent.exists(), copy.parent)
        [doc] = self.docs()
        self.assertEqual(doc["size"], len(FIRST + EDIT))
        self.assertEqual([version["size"] for version in doc["versions"]], [len(FIRST)])
        current = self.ask_ok({"type": "vaultFile", "id": self.doc_id, "fileId": doc["fileId"]})
        self.assertEqual(base64.b64decode(current["data"]), FIRST + EDIT)
        self.assertEqual(self.ask({"type": "docKeepEdit", "id": self.doc_id, "path": "/etc/hosts"}),
                         {"ok": False, "error": {"status": 500, "code": "error"}})


if __name__ == "__main__":
    unittest.main()
