"""Command calls, the HTTP client, the content-security policy and the host
bridge, in the real web view."""

import http.server
import json
import threading
import unittest

from harness import Sandbox, WebDriver, wait_for

HOST_FETCH = """
const [url, init, done] = arguments;
window.__tessalockHost.fetch(url, init).then(
  async (r) => done({status: r.status, url: r.url, body: await r.text(),
                     headers: [...r.headers.keys()]}),
  (e) => done({error: String(e), name: e.name}));
"""


class Loopback(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path == "/set":
            self.answer(200, "set", [("Set-Cookie", "session=abc; Max-Age=3600; Path=/; HttpOnly")])
        elif self.path == "/cookie":
            self.answer(200, self.headers.get("Cookie", ""))
        elif self.path == "/redirect-in":
            self.answer(302, "", [("Location", "/cookie")])
        elif self.path == "/redirect-out":
            self.answer(302, "", [("Location", "http://example.org/")])
        elif self.path == "/empty":
            self.answer(204, "")
        else:
            self.answer(404, "no")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", 0))
        body = self.rfile.read(length).decode()
        self.answer(200, f"{self.command} {self.headers.get('X-Test', '')} {body}")

    def answer(self, status, body, headers=()):
        data = body.encode()
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if status != 204:
            self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if status != 204:
            self.wfile.write(data)

    def log_message(self, *_):
        pass


class Commands(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Loopback)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.base = f"http://127.0.0.1:{cls.server.server_port}"
        cls.sandbox = Sandbox()
        cls.driver = WebDriver(cls.sandbox)
        cls.main, cls.quick = cls.driver.handles()

    @classmethod
    def tearDownClass(cls):
        cls.driver.close()
        cls.sandbox.close()
        cls.server.shutdown()
        cls.server.server_close()

    def call(self, handle, key, args=None):
        self.driver.switch_to(handle)
        return self.driver.call(key, json.dumps(args or {}))

    def host_fetch(self, url, init=None):
        self.driver.switch_to(self.main)
        return self.driver.async_script(HOST_FETCH, url, init or {})

    def test_capabilities_per_window(self):
        status, _ = self.call(self.main, "core:window|set_focus")
        self.assertEqual(status, 200)
        status, text = self.call(self.quick, "core:window|show")
        self.assertEqual(status, 403)
        self.assertIn("not allowed", text)
        for key in ("store_get", "clip_copy", "plugin:http|fetch", "plugin:notification|notify"):
            with self.subTest(key):
                status, text = self.call(self.quick, key, {"keys": []})
                self.assertEqual((status, "not allowed" in text), (403, True), text)
        # The application's commands pass the check from main.
        status, text = self.call(self.main, "store_get", {"keys": []})
        self.assertNotIn("not allowed", text)
        self.assertEqual(self.call(self.main, "plugin:global-shortcut|register")[0], 403)
        self.assertEqual(self.call(self.quick, "core:window|hide"), [200, "null"])

    def test_pages_send_their_own_events_but_not_the_applications(self):
        record = """
        window.__got = [];
        for (const name of arguments[0])
          window.__tessalockEvents.listen(name, ({payload}) => window.__got.push([name, payload]));
        """
        names = ["native-ask", "quick-open", "tray-lock", "quick-ask", "quick-answer", "open-item"]
        for handle in (self.main, self.quick):
            self.driver.switch_to(handle)
            self.driver.script(record, names)
        for handle, key, args in (
                (self.quick, "core:event|emit_to", {"target": "main", "event": "native-ask",
                                                    "payload": {"id": 1, "msg": {}}}),
                (self.quick, "core:event|emit", {"event": "tray-lock"}),
                (self.main, "core:event|emit_to", {"target": "quick", "event": "quick-open",
                                                   "payload": {"canType": True}})):
            with self.subTest(event=args["event"]):
                status, text = self.call(handle, key, args)
                self.assertEqual(status, 400)
                self.assertIn(f"`{args['event']}`", text)
        # What the pages send each other arrives, in order, after nothing refused.
        self.assertEqual(self.call(self.quick, "core:event|emit_to",
                                   {"target": "main", "event": "quick-ask",
                                    "payload": {"id": 2, "msg": {"type": "status"}}}),
                         [200, "null"])
        self.assertEqual(self.call(self.main, "core:event|emit_to",
                                   {"target": "quick", "event": "quick-answer",
                                    "payload": {"id": 2, "r": {"ok": True}}}), [200, "null"])
        self.assertEqual(self.call(self.quick, "core:event|emit",
                                   {"event": "open-item", "payload": {"id": "a"}}), [200, "null"])
        # The main window's core answers the request too: look for what was sent.
        expected = {
            self.main: [["quick-ask", {"id": 2, "msg": {"type": "status"}}],
                        ["open-item", {"id": "a"}]],
            self.quick: [["quick-answer", {"id": 2, "r": {"ok": True}}],
                         ["open-item", {"id": "a"}]],
        }
        for handle, events in expected.items():
            self.driver.switch_to(handle)

            def arrived():
                got = self.driver.script("return window.__got")
                return [event for event in got if event in events] == events

            wait_for(arrived, what="the events to arrive")
            got = self.driver.script("return window.__got")
            self.assertFalse([name for name, _ in got if name in names[:3]])

    def test_fetch_keeps_cookies_and_checks_every_address(self):
        answer = self.host_fetch(self.base + "/set")
        self.assertEqual((answer["status"], answer["body"]), (200, "set"))
        self.assertNotIn("set-cookie", answer["headers"])
        self.assertEqual(self.host_fetch(self.base + "/cookie")["body"], "session=abc")
        redirected = self.host_fetch(self.base + "/redirect-in")
        self.assertEqual((redirected["url"], redirected["body"]),
                         (self.base + "/cookie", "session=abc"))
        posted = self.host_fetch(self.base + "/post",
                                 {"method": "POST", "body": "hello", "headers": {"X-Test": "t"}})
        self.assertEqual(posted["body"], "POST t hello")
        self.assertEqual(self.host_fetch(self.base + "/empty")["status"], 204)
        for url in ("http://example.org/", self.base + "/redirect-out",
                    f"http://127.0.0.1@localhost.invalid:{self.server.server_port}/",
                    f"http://localhost.invalid:{self.server.server_port}/"):
            with self.subTest(url):
                refused = self.host_fetch(url)
                # The web view itself refuses URLs with user information.
                self.assertRegex(refused.get("error", ""), "not allowed|credentials")

    def test_a_notification_without_a_notification_service_fails_at_once(self):
        status, text = self.call(self.main, "plugin:notification|notify",
                                 {"options": {"title": "Tessalock", "body": "hello"}})
        self.assertEqual(status, 400, text)

    def test_abort_cancels_the_request(self):
        self.driver.switch_to(self.main)
        name = self.driver.async_script("""
            const [url, done] = arguments;
            const controller = new AbortController();
            const pending = window.__tessalockHost.fetch(url, {signal: controller.signal});
            controller.abort();
            pending.then(() => done('answered'), (e) => done(e.name));
        """, self.base + "/cookie")
        self.assertEqual(name, "AbortError")

    def test_content_security_policy(self):
        self.driver.switch_to(self.main)
        result = self.driver.async_script("""
            const done = arguments[0];
            const out = {};
            try { eval('1'); out.eval = 'ran'; } catch (e) { out.eval = e.name; }
            document.addEventListener('securitypolicyviolation', (e) => {
              out.violation = e.violatedDirective;
            });
            const script = document.createElement('script');
            script.textContent = 'window.__inlineRan = true';
            document.body.append(script);
            out.inline = window.__inlineRan === true;
            const box = document.createElement('div');
            box.setAttribute('style', 'color: rgb(1, 2, 3)');
            document.body.append(box);
            out.style = getComputedStyle(box).color;
            const wasm = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0]);
            // A module the page loads lazily, started as a module worker; a
            // missing file shows that a failure would be seen.
            const starts = (url) => new Promise((resolve) => {
              const worker = new Worker(url, {type: 'module'});
              worker.onerror = () => resolve(false);
              setTimeout(() => { worker.terminate(); resolve(true); }, 700);
            });
            const entry = document.querySelector('script[type=module]').src;
            WebAssembly.compile(wasm).then(() => { out.wasm = true; }, (e) => { out.wasm = String(e); })
              .then(() => fetch(entry)).then((r) => r.text())
              .then((text) => new URL(text.match(/core-[\w-]+\.js/)[0], entry).href)
              .then((core) => Promise.all([starts(core), starts('/assets/missing.js')]))
              .then(([core, missing]) => { out.worker = core; out.missingWorker = missing; done(out); });
        """)
        self.assertEqual(result["eval"], "EvalError")
        self.assertFalse(result["inline"])
        self.assertIn("script-src", result.get("violation", ""))
        self.assertEqual(result["style"], "rgb(1, 2, 3)")
        self.assertIs(result["wasm"], True)
        self.assertIs(result["worker"], True)
        self.assertIs(result["missingWorker"], False)

    def test_main_page_address_is_the_root(self):
        self.driver.switch_to(self.main)
        self.assertEqual(self.driver.script("return location.pathname"), "/")
        self.assertEqual(self.driver.script("return history.length"), 1)
        self.assertEqual(self.driver.script("return typeof window.__tessalockHost.save"),
                         "function")


class CookiesAcrossRestarts(unittest.TestCase):
    def test_an_expiring_cookie_survives_a_restart(self):
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Loopback)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        base = f"http://127.0.0.1:{server.server_port}"
        try:
            with Sandbox() as sandbox:
                answers = []
                for path in ("/set", "/cookie"):
                    driver = WebDriver(sandbox)
                    driver.switch_to(driver.handles()[0])
                    answers.append(driver.async_script(HOST_FETCH, base + path, {})["body"])
                    driver.close(sandbox)
                self.assertEqual(answers, ["set", "session=abc"])
                jar = sandbox.home / ".local/share/tessalock-desktopapp/cookies.sqlite"
                self.assertEqual(jar.stat().st_mode & 0o777, 0o600)
        finally:
            server.shutdown()
            server.server_close()


if __name__ == "__main__":
    unittest.main()
