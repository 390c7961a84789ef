"""Downloads, documents and the extension bridge through the real app."""

import json
import socket
import struct
import subprocess
import time
import unittest

from harness import CEILING, EXECUTABLE, Sandbox, WebDriver, wait_for

SAVE = """
const [name, done] = arguments;
window.__tessalockHost.save(name, 'text/plain', new TextEncoder().encode('saved bytes'))
  .then(done, (e) => done('error ' + e));
"""

# Answers every extension request with an echo. The desktop core answers too,
# but later: it reads the state store first, and only the first answer counts.
ANSWER_ASKS = """
window.__tessalockEvents.listen('native-ask', ({payload}) => {
  fetch('ipc://localhost/native_answer', {
    method: 'POST', headers: {'Content-Type': 'application/json'},
    body: JSON.stringify({id: payload.id, answer: {ok: true, echo: payload.msg}}),
  });
});
"""


def relay(sandbox, message, timeout=CEILING):
    return relay_body(sandbox, json.dumps(message).encode(), timeout)


def relay_body(sandbox, body, timeout=CEILING):
    result = subprocess.run([str(EXECUTABLE), "chrome-extension://abcdefghijklmnop/"],
                            input=struct.pack("=I", len(body)) + body, env=sandbox.env(),
                            capture_output=True, timeout=timeout)
    length = struct.unpack("=I", result.stdout[:4])[0] if len(result.stdout) >= 4 else None
    return result.returncode, json.loads(result.stdout[4:4 + length]) if length else None


def wait_for_core(sandbox, timeout=CEILING):
    """Waits until the main page's desktop core answers the extension. It is
    loaded after the App's first screen, so a request that comes earlier
    reaches no listener and gets the bridge's "locked" after its 10 s wait."""
    deadline = time.monotonic() + timeout
    while True:
        answer = relay(sandbox, {"type": "unlock"})
        if answer == (0, {"error": "off", "ok": False}) or time.monotonic() > deadline:
            return answer


class FilesAndBridge(unittest.TestCase):
    def test_save_lands_in_downloads_and_is_readable(self):
        with Sandbox() as sandbox:
            driver = WebDriver(sandbox)
            try:
                main = driver.handles()[0]
                driver.switch_to(main)
                path = driver.async_script(SAVE, "my notes/2024 Ünïcode (final).txt")
                downloads = sandbox.home / "Downloads"
                self.assertEqual(path, str(downloads / "2024 Ünïcode (final).txt"))
                self.assertEqual((downloads / "2024 Ünïcode (final).txt").read_bytes(),
                                 b"saved bytes")
                again = driver.async_script(SAVE, "my notes/2024 Ünïcode (final).txt")
                self.assertEqual(again, str(downloads / "2024 Ünïcode (final) (2).txt"))
                self.assertEqual(driver.call("read_document", json.dumps({"path": path})), [200, "saved bytes"])
                self.assertEqual(driver.call("read_document", json.dumps({"path": "/etc/passwd"}))[0], 400)
            finally:
                driver.close()

    def test_extension_requests_reach_the_core_and_its_answer_comes_back(self):
        with Sandbox() as sandbox:
            self.assertEqual(relay(sandbox, {"type": "ping"}),
                             (0, {"error": "closed", "ok": False}))
            driver = WebDriver(sandbox)
            try:
                wait_for_core(sandbox)
                # The desktop core answers at once; the bridge's own 10 s wait is not needed.
                started = time.monotonic()
                self.assertEqual(relay(sandbox, {"type": "unlock"}),
                                 (0, {"error": "off", "ok": False}))
                self.assertLess(time.monotonic() - started, 5)
            finally:
                driver.close()


    def test_deep_json_is_refused_and_the_app_keeps_serving(self):
        deep = "[" * 32768 + "]" * 32768  # a whole frame
        line = deep[1:-1] + "\n"  # as much of it as a line holds
        with Sandbox() as sandbox:
            driver = WebDriver(sandbox)
            try:
                driver.switch_to(driver.handles()[0])
                driver.script(ANSWER_ASKS)
                with socket.socket(socket.AF_UNIX) as listener:
                    listener.connect(str(sandbox.runtime / "tessalock_desktop_bridge" / "native.sock"))
                    listener.sendall(line.encode())
                    listener.shutdown(socket.SHUT_WR)
                    self.assertEqual(listener.makefile("rb").read(),
                                     b'{"error":"bad_request","ok":false}\n')
                self.assertEqual(relay_body(sandbox, deep.encode()),
                                 (0, {"error": "closed", "ok": False}))
                self.assertEqual(driver.call("core:event|emit", f'{{"event":"x","payload":{deep}}}'),
                                 [400, "the arguments are not JSON"])
                # Still listening: the request reaches the page, whichever of its
                # listeners answers first.
                status, answer = relay(sandbox, {"a": [1]})
                self.assertEqual(status, 0)
                self.assertNotEqual(answer, {"error": "closed", "ok": False})
            finally:
                driver.close()

    def test_manifests_are_written_at_start_only_when_the_switch_is_on(self):
        for switch, written in ((True, True), ("true", False), (1, False)):
            with self.subTest(switch=switch), Sandbox() as sandbox:
                (sandbox.home / ".mozilla").mkdir()
                data = sandbox.home / ".local/share/tessalock-desktopapp"
                data.mkdir(parents=True)
                (data / "state.json").write_text(json.dumps({"nativeHost": switch}))
                sandbox.start()
                manifest = (sandbox.home / ".mozilla/native-messaging-hosts"
                            / "tessalock_desktop_bridge.json")
                # The tray is built after the manifests: once it is there, setup is done.
                wait_for(lambda: (sandbox.runtime / "tessalock-desktopapp/tray-main.png").exists(),
                         what="setup to finish")
                self.assertEqual(manifest.exists(), written)
                if written:
                    self.assertEqual(json.loads(manifest.read_text())["path"], str(EXECUTABLE))


if __name__ == "__main__":
    unittest.main()
