"""The App against a service that fails or lies: a small proxy on loopback
stands between the real app and the reference service and, on the routes it
is told, answers in its place with gateway pages, broken or outsized JSON, a
stall, or garbage on the realtime socket. After each fault the App is still
there, has said what failed, and works again once the service is good."""

import json
import socket
import threading
import unittest

from app_pages import open_app
from harness import free_port, wait_for
from service_support import start_with_account

PASSWORD = "correct horse battery"
NOT_SYNCED = "Not synced with Tessalock"
GATEWAY_PAGE = b"<html><body><h1>502 Bad Gateway</h1><p>nginx</p></body></html>"
STALL_SECONDS = 30
# How long the App may take to say that something failed: the stall and the
# reconnection of the realtime socket, with room for a busy machine.
SAID_WITHIN = STALL_SECONDS + 60


def answer(status, reason, kind, body, length=None):
    length = len(body) if length is None else length
    head = (f"HTTP/1.1 {status} {reason}\r\nContent-Type: {kind}\r\n"
            f"Content-Length: {length}\r\nConnection: close\r\n\r\n")
    return head.encode() + body


# What the proxy says in the service's place, by the name of the fault.
FAULTS = {
    "gateway page": lambda: answer(502, "Bad Gateway", "text/html", GATEWAY_PAGE),
    "busy": lambda: answer(503, "Service Unavailable", "text/plain", b"Service Unavailable"),
    "large array": lambda: answer(200, "OK", "application/json",
                                  b"[" + b"0," * (25 * 1024 * 1024) + b"0]"),
    "deep nesting": lambda: answer(200, "OK", "application/json",
                                   b"[" * 100_000 + b"]" * 100_000),
    "cut short": lambda: answer(200, "OK", "application/json", b'{"vaults":[{"id":', 4096),
    "wrong types": lambda: answer(200, "OK", "application/json",
                                  json.dumps({"vaults": "none", "items": {"id": 7},
                                              "id": 7, "version": "new",
                                              "cursor": {"at": 1}}).encode()),
}


def websocket_frame(payload, opcode=0x1):
    """One unmasked frame, as a server sends it."""
    size = len(payload)
    if size < 126:
        head = bytes([0x80 | opcode, size])
    else:
        head = bytes([0x80 | opcode, 126]) + size.to_bytes(2, "big")
    return head + payload


def read_head(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return None, b""
        data += chunk
    head, rest = data.split(b"\r\n\r\n", 1)
    return head.decode("latin-1"), rest


class MutatingProxy:
    """Forwards every request to the service, one connection each, except the
    requests of the route it is told to break, which get the fault's answer.
    Realtime sockets pass through and can be dropped or fed garbage."""

    def __init__(self, upstream_port):
        self.upstream_port = upstream_port
        self.port = free_port()
        self.origin = f"http://127.0.0.1:{self.port}"
        self.lock = threading.Lock()
        self.rule = None
        self.broken = 0
        self.sockets = []
        self.released = threading.Event()
        self.listener = socket.create_server(("127.0.0.1", self.port))
        threading.Thread(target=self._accept, daemon=True).start()

    def breaks(self, method, prefix, fault):
        """From now on, requests of this method under this path get the fault."""
        with self.lock:
            self.rule = (method, prefix, fault)

    def heals(self):
        with self.lock:
            self.rule = None

    def broken_count(self):
        with self.lock:
            return self.broken

    def drop_sockets(self):
        """Closes the realtime sockets, as a restarted gateway would."""
        with self.lock:
            sockets, self.sockets = self.sockets, []
        for conn, _ in sockets:
            try:
                conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def feed_sockets(self, frames):
        with self.lock:
            sockets = list(self.sockets)
        for conn, writing in sockets:
            with writing:
                for frame in frames:
                    conn.sendall(frame)
        return len(sockets)

    def close(self):
        self.released.set()
        self.drop_sockets()
        self.listener.close()

    def _accept(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    def _serve(self, conn):
        try:
            head, rest = read_head(conn)
            if head is None:
                return
            lines = head.split("\r\n")
            method, path = lines[0].split(" ")[:2]
            headers = {line.split(":", 1)[0].strip().lower(): line.split(":", 1)[1].strip()
                       for line in lines[1:] if ":" in line}
            length = int(headers.get("content-length", "0"))
            while len(rest) < length:
                chunk = conn.recv(65536)
                if not chunk:
                    return
                rest += chunk
            if headers.get("upgrade", "").lower() == "websocket":
                self._tunnel(conn, head, rest)
                return
            with self.lock:
                rule = self.rule
                hit = rule is not None and method == rule[0] and path.startswith(rule[1])
                if hit:
                    self.broken += 1
            if not hit:
                self._forward(conn, lines, rest)
            elif rule[2] == "stall":
                # Holds the request, then lets the connection go without an answer.
                self.released.wait(STALL_SECONDS)
            else:
                conn.sendall(FAULTS[rule[2]]())
        except OSError:
            pass
        finally:
            conn.close()

    def _forward(self, conn, lines, body):
        kept = [line for line in lines[1:] if not line.lower().startswith("connection:")]
        request = "\r\n".join([lines[0], *kept, "Connection: close", "", ""]).encode() + body
        with socket.create_connection(("127.0.0.1", self.upstream_port)) as upstream:
            upstream.sendall(request)
            while chunk := upstream.recv(65536):
                conn.sendall(chunk)

    def _tunnel(self, conn, head, rest):
        upstream = socket.create_connection(("127.0.0.1", self.upstream_port))
        upstream.sendall(head.encode("latin-1") + b"\r\n\r\n" + rest)
        writing = threading.Lock()
        with self.lock:
            self.sockets.append((conn, writing))

        def down():
            try:
                while chunk := upstream.recv(65536):
                    with writing:
                        conn.sendall(chunk)
            except OSError:
                pass
            finally:
                try:
                    conn.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

        reader = threading.Thread(target=down, daemon=True)
        reader.start()
        try:
            while chunk := conn.recv(65536):
                upstream.sendall(chunk)
        except OSError:
            pass
        finally:
            upstream.close()
            reader.join(timeout=10)
            with self.lock:
                self.sockets = [entry for entry in self.sockets if entry[0] is not conn]


class FailingService(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        account = start_with_account(cls, "fay", PASSWORD)
        cls.proxy = MutatingProxy(cls.service.port)
        cls.addClassCleanup(cls.proxy.close)
        cls.app = open_app(cls, cls.proxy, cls.sandbox)
        cls.app.sign_in(cls.email, PASSWORD, account.authenticator.next_code)
        cls.app.wait_text("Search vaults")

    def tearDown(self):
        self.proxy.heals()

    # What a user does.

    def new_vault_with_list(self, vault, name):
        self.app.new_vault(vault)
        self.app.new_list(name)

    def wait_list_open(self, name):
        wait_for(lambda: self.app.script(
            "return document.querySelector('.crumbs [aria-current=location]')?.textContent")
            == name and self.app.has_control("Add item"), what=f"the list {name} open")

    def add_login(self, title):
        app = self.app
        app.click("Add item")
        app.type("Title", title)
        app.type("Password", "pass-" + title)
        app.click("Save")
        self.wait_viewing(title)

    def wait_viewing(self, title):
        wait_for(lambda: self.app.script(
            "return document.querySelector('.item-view h2')?.textContent") == title,
            60, what=f"the view of {title!r}: {self.app.text()[:400]!r}")

    def wait_said(self, broken_before):
        """The proxy broke a request, and the App said so on the page."""
        wait_for(lambda: self.proxy.broken_count() > broken_before, SAID_WITHIN,
                 what="a request of the broken route")
        return wait_for(lambda: self.app.alert(), SAID_WITHIN,
                        what=f"an alert on {self.app.text()[:300]!r}")

    def resync(self):
        """Drops the realtime socket: its reconnection is followed by a synchronisation."""
        broken = self.proxy.broken_count()
        self.proxy.drop_sockets()
        return broken

    def banner(self):
        return self.app.script(
            "return [...document.querySelectorAll('.banners [role=status]')]"
            ".map((e) => e.textContent).join(' | ')") or ""

    # The journeys.

    def test_1_broken_synchronisation_answers_are_said_and_pass(self):
        app = self.app
        cases = [("gateway page", 3), ("busy", 1), ("large array", 1), ("deep nesting", 1),
                 ("cut short", 1), ("wrong types", 1), ("stall", 1)]
        for fault, times in cases:
            with self.subTest(fault=fault):
                self.proxy.breaks("GET", "/api/sync", fault)
                # More broken answers than the HTTP client keeps connections, for the first.
                for _ in range(times):
                    broken = self.resync()
                    wait_for(lambda: self.proxy.broken_count() > broken, SAID_WITHIN,
                             what=f"a synchronisation meeting {fault}")
                wait_for(lambda: NOT_SYNCED in self.banner(), SAID_WITHIN,
                         what=f"the line that says synchronisation fails ({self.banner()!r})")
                app.shoot(f"not-synced-{fault.replace(' ', '-')}")
                # The line takes its room from the page: nothing scrolls for it.
                self.assertLessEqual(app.script(
                    "return document.documentElement.scrollHeight - innerHeight"), 0)
                self.proxy.heals()
                self.resync()
                wait_for(lambda: NOT_SYNCED not in self.banner(), SAID_WITHIN,
                         what=f"the line gone once synchronisation goes through "
                              f"({self.banner()!r})")
        app.wait_text("Search vaults")

    def test_2_broken_item_and_folder_answers_are_said_and_the_edit_goes_through(self):
        app = self.app
        self.new_vault_with_list("Trips", "Rail")
        self.add_login("Train")
        for number, (route, fault) in enumerate(
                [("/api/items/", "gateway page"), ("/api/items/", "busy"),
                 ("/api/items/", "cut short"), ("/api/items/", "wrong types")], 1):
            with self.subTest(route=route, fault=fault):
                title = f"Train {number}"
                app.click("Edit")
                app.type("Title", title)
                self.proxy.breaks("PUT", route, fault)
                broken = self.proxy.broken_count()
                app.click("Save")
                self.assertTrue(self.wait_said(broken))
                self.assertEqual(app.script("return arguments[0].value", app.field("Title")),
                                 title)
                self.proxy.heals()
                app.click("Save")
                self.wait_viewing(title)

        app.click("New list or folder")
        app.type("New list name", "Coach")
        self.proxy.breaks("POST", "/api/vaults/", "cut short")
        broken = self.proxy.broken_count()
        app.click("Add")
        self.assertTrue(self.wait_said(broken))
        self.proxy.heals()
        app.click("Add")
        self.wait_list_open("Coach")

    def test_3_garbage_on_the_realtime_socket_changes_nothing(self):
        app = self.app
        wait_for(lambda: self.proxy.feed_sockets([]) > 0, SAID_WITHIN, what="a realtime socket")
        garbage = [websocket_frame(b"<html>not json</html>"),
                   websocket_frame(b"\x00\xff\xfe", opcode=0x2),
                   websocket_frame(b'{"no":"t"}'), websocket_frame(b'{"t":7}')]
        flood = [websocket_frame(b'{"t":"unheard.of"}')] * 5000
        self.proxy.feed_sockets(garbage + flood)
        self.new_vault_with_list("Desk", "Pens")
        self.add_login("Ink")
        self.assertNotIn(NOT_SYNCED, self.banner())

    def test_4_an_edit_made_while_the_service_is_down_reaches_it_afterwards(self):
        app = self.app
        self.new_vault_with_list("Away", "Travel")
        self.add_login("Ferry")
        before = int(self.service.value("SELECT SUM(version) FROM items") or 0)
        self.service.stop()
        try:
            app.click("Edit")
            app.type("Title", "Ferry tickets")
            app.click("Save")
            wait_for(lambda: app.alert(), SAID_WITHIN, what="an alert while the service is down")
            self.assertEqual(app.script("return arguments[0].value", app.field("Title")),
                             "Ferry tickets")
        finally:
            self.service.start()
        app.click("Save")
        self.wait_viewing("Ferry tickets")
        self.assertGreater(int(self.service.value("SELECT SUM(version) FROM items")), before)


if __name__ == "__main__":
    unittest.main()
