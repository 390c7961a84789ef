"""Desktop integration in the real app: the command table, the state store,
the clipboard, the tray, the shortcut and window behaviour."""

import os
import json
import threading
import time
import unittest

from harness import CEILING, Sandbox, TrayHost, WebDriver, XWindow, wait_for

LISTEN = """
const [event] = arguments;
window.__heard = window.__heard || {};
window.__tessalockEvents.listen(event, (m) => {
  (window.__heard[event] = window.__heard[event] || []).push(m.payload);
});
"""


def programs_below(root):
    """The program names of every process below `root`, read from /proc."""
    children = {}
    for name in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{name}/stat") as stat:
                text = stat.read()
        except OSError:
            continue
        parent = int(text[text.rindex(")") + 2:].split()[1])
        children.setdefault(parent, []).append(int(name))
    found, pending = [], list(children.get(root, []))
    while pending:
        pid = pending.pop()
        pending.extend(children.get(pid, []))
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                found.append(os.path.basename(cmdline.read().split(b"\0")[0].decode()))
        except OSError:
            pass
    return found


class Desktop(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sandbox = Sandbox()
        cls.tray = TrayHost(cls.sandbox)
        cls.driver = WebDriver(cls.sandbox)
        cls.main, cls.quick = cls.driver.handles()
        cls.main_window = XWindow.find(cls.sandbox, "main")
        cls.quick_window = XWindow.find(cls.sandbox, "quick")
        cls.data = cls.sandbox.home / ".local/share/tessalock-desktopapp"

    @classmethod
    def tearDownClass(cls):
        cls.driver.close()
        cls.sandbox.close()

    def call(self, key, body, handle=None):
        self.driver.switch_to(handle or self.main)
        text = body if isinstance(body, str) else json.dumps(body)
        return self.driver.call(key, text)

    def listen(self, handle, event):
        self.driver.switch_to(handle)
        self.driver.script(LISTEN, event)

    def heard(self, handle, event):
        self.driver.switch_to(handle)
        return self.driver.script("return (window.__heard || {})[arguments[0]] || []", event)

    def test_both_pages_run_in_one_web_process(self):
        # The session has waited for both pages to run their scripts.
        self.driver.switch_to(self.quick)
        self.assertEqual(self.driver.script("return document.readyState"), "complete")
        programs = programs_below(self.driver.process.pid)
        self.assertEqual(programs.count("WebKitWebProcess"), 1, programs)

    def test_state_store_through_commands(self):
        self.assertEqual(self.call("store_get", {"keys": []}), [200, "{}"])
        self.assertEqual(
            self.call("store_set", {"items": {"b": 1, "a": {"d": True, "c": None}}}), [200, "null"])
        state = self.data / "state.json"
        self.assertEqual(state.read_text(), '{"a":{"c":null,"d":true},"b":1}')
        self.assertEqual(state.stat().st_mode & 0o777, 0o600)
        self.assertEqual(self.call("store_get", {"keys": ["b", "a", "b", "x"]}),
                         [200, '{"a":{"c":null,"d":true},"b":1}'])
        self.assertEqual(self.call("store_remove", {"keys": ["a"]}), [200, "null"])
        self.assertEqual(state.read_text(), '{"b":1}')

    def test_arguments_are_strict(self):
        cases = [
            ("store_get", "{}"),
            ("store_get", '{"keys": "a"}'),
            ("store_get", '{"keys": [1]}'),
            ("store_set", '{"items": []}'),
            ("clip_copy", '{"value": "x", "clearAfterMs": 30000.0}'),
            ("clip_copy", '{"value": "x", "clearAfterMs": -1}'),
            ("clip_copy", '{"value": "x", "clearAfterMs": "1000"}'),
            ("native_setup", '{"on": "true"}'),
            ("native_answer", '{"id": 1}'),
        ]
        for key, body in cases:
            with self.subTest(key=key, body=body):
                status, text = self.call(key, body)
                self.assertEqual(status, 400)
                self.assertIn("invalid args", text)
        self.assertEqual(self.call("native_answer", {"id": 99, "answer": None}), [200, "null"])
        self.assertEqual(self.call("plumewick_available", {}), [200, "false"])
        for name in ("Store_get", "store_get ", "storeget", "type_into_previous2"):
            with self.subTest(name=name):
                status, text = self.call(name, {"keys": []})
                self.assertEqual(status, 403, text)
        self.assertEqual(self.call("type_into_previous", {"value": "x"}), [400, "no_typing"])

    def test_clipboard_is_marked_and_cleared(self):
        self.assertEqual(self.call("clip_copy", {"value": "s3cret pass", "clearAfterMs": 1000}),
                         [200, "null"])
        self.assertEqual(self.sandbox.clipboard(), "s3cret pass")
        self.assertIn("x-kde-passwordManagerHint", self.sandbox.clipboard("TARGETS"))
        self.assertEqual(self.sandbox.clipboard("x-kde-passwordManagerHint"), "secret")
        wait_for(lambda: self.sandbox.clipboard() == "", what="the clipboard to clear")

    def test_tray_shortcut_and_windows(self):
        self.assertEqual(self.tray.labels(),
                         ["Open Tessalock", "Quick search", "Lock", "Quit Tessalock"])
        self.listen(self.main, "tray-lock")
        self.listen(self.quick, "quick-open")

        self.main_window.close_request()
        wait_for(lambda: not self.main_window.mapped(), what="main to hide")
        self.tray.click("Lock")
        wait_for(lambda: self.heard(self.main, "tray-lock") == [None], what="tray-lock")
        self.assertFalse(self.main_window.mapped())
        self.tray.click("Open Tessalock")
        wait_for(self.main_window.mapped, what="main to come back")

        self.tray.click("Quick search")
        wait_for(self.quick_window.mapped, what="quick to open")
        wait_for(lambda: self.heard(self.quick, "quick-open") == [{"canType": True}],
                 what="quick-open")
        hints = self.sandbox.x("xprop", "-id", self.quick_window.id, "WM_NORMAL_HINTS")
        self.assertIn("minimum size: 560 by 380", hints)
        self.assertIn("maximum size: 560 by 380", hints)
        self.quick_window.close_request()
        wait_for(lambda: not self.quick_window.mapped(), what="quick to hide")

        self.sandbox.x("xdotool", "key", "ctrl+shift+space")
        wait_for(self.quick_window.mapped, what="the shortcut to open quick")
        wait_for(lambda: len(self.heard(self.quick, "quick-open")) == 2, what="a second quick-open")
        self.assertEqual(self.call("core:window|hide", {}, self.quick), [200, "null"])
        wait_for(lambda: not self.quick_window.mapped(), what="quick to hide itself")


def read_available(fd):
    """What a pipe holds now, without waiting for its other end to close."""
    os.set_blocking(fd, False)
    chunks = []
    while True:
        try:
            chunk = os.read(fd, 65536)
        except BlockingIOError:
            break
        if not chunk:
            break
        chunks.append(chunk)
    return b"".join(chunks).decode(errors="replace")


class Quit(unittest.TestCase):
    def test_the_tray_quits_with_status_zero(self):
        with Sandbox() as sandbox:
            tray = TrayHost(sandbox)
            app = sandbox.start()
            tray.wait_for_item()
            tray.click("Quit Tessalock")
            self.assertEqual(app.wait(timeout=CEILING), 0)
            # What the app wrote is in the pipe; a helper process of the web
            # view that outlives it for a moment may still hold the pipe open.
            stderr = read_available(app.stderr.fileno())
            self.assertNotIn("tessalock: the quick-search shortcut", stderr)

    def test_a_taken_shortcut_is_reported_and_start_up_goes_on(self):
        with Sandbox() as sandbox:
            first = sandbox.start()
            XWindow.find(sandbox, "quick")
            time.sleep(1)  # its setup, which binds the keys, follows the windows
            # A second copy under another runtime folder is a second
            # application on the same display, holding the keys already.
            other = sandbox.root / "other"
            other.mkdir(mode=0o700)
            second = sandbox.start(XDG_RUNTIME_DIR=str(other),
                                   XDG_DATA_HOME=str(other / "data"))
            lines = []
            reader = threading.Thread(target=lambda: lines.extend(second.stderr), daemon=True)
            reader.start()
            line = "tessalock: the quick-search shortcut is taken: "
            wait_for(lambda: any(text.startswith(line) for text in lines),
                     what="the shortcut line")
            self.assertIsNone(second.poll())
            self.assertIsNone(first.poll())

if __name__ == "__main__":
    unittest.main()
