"""Runs the real executable for end-to-end tests: its own X server, session
bus and home folder per test, and a WebDriver session to run script in its
pages. Standard library only."""

import ctypes
import faulthandler
import fcntl
import json
import os
import queue
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import urllib.error
import urllib.request
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
EXECUTABLE = Path(os.environ.get("TESSALOCK_BIN", ROOT / "build" / "tessalock"))


def _ceiling():
    """Seconds after which a wait, a WebDriver command or a helper program is
    taken to hang: far beyond what a slow or busy machine needs, and more on a
    machine with few cores. TESSALOCK_E2E_CEILING sets it."""
    configured = os.environ.get("TESSALOCK_E2E_CEILING")
    if configured:
        return float(configured)
    return 300.0 * max(1.0, 4 / (os.cpu_count() or 1))


CEILING = _ceiling()

_watch_armed_at = -CEILING


def moved():
    """Tells the watchdog that the suite is still moving. The watchdog only
    reports: once nothing has moved for the ceiling, it prints where each
    thread waits (and again each ceiling after), and the suite runs on."""
    global _watch_armed_at
    now = time.monotonic()
    if now - _watch_armed_at > 5:
        faulthandler.dump_traceback_later(CEILING, repeat=True)
        _watch_armed_at = now


moved()


def wait_for(predicate, timeout=None, interval=0.05, what="condition"):
    """Polls until the predicate answers something true and answers that. Only
    a hang reaches the ceiling (the shared one unless `timeout` is given).
    `what` may be a function, asked at the ceiling, to say what was awaited
    and what there was instead."""
    deadline = time.monotonic() + (CEILING if timeout is None else timeout)
    while True:
        value = predicate()
        moved()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out waiting for {what() if callable(what) else what}")
        time.sleep(interval)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Display:
    """A private Xvfb server."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            self.name = ":" + pipe.readline().strip()

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=CEILING)


class SessionBus:
    """A private D-Bus session bus."""

    def __init__(self):
        self.process = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, text=True)
        self.address = self.process.stdout.readline().strip()

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=CEILING)
        self.process.stdout.close()


class Sandbox:
    """A display, a bus and an empty home folder: what one copy of the app sees."""

    def __init__(self, display=True, bus=True):
        self.root = Path(tempfile.mkdtemp(prefix="tessalock-e2e-"))
        self.home = self.root / "home"
        self.runtime = self.root / "runtime"
        for folder in (self.home, self.runtime):
            folder.mkdir(mode=0o700)
        self.display = Display() if display else None
        self.bus = SessionBus() if bus else None
        self.processes = []

    @property
    def instance_lock(self):
        return self.runtime / "tessalock-desktopapp" / "instance.lock"

    def app_running(self):
        """Whether a copy of the app holds the single-instance lock."""
        try:
            with open(self.instance_lock) as file:
                fcntl.flock(file, fcntl.LOCK_EX | fcntl.LOCK_NB)
                return False
        except BlockingIOError:
            return True
        except FileNotFoundError:
            return False

    def env(self, **extra):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": str(self.home),
            "USER": os.environ.get("USER", "root"),
            "XDG_RUNTIME_DIR": str(self.runtime),
            "XDG_DATA_HOME": str(self.home / ".local/share"),
            "XDG_CONFIG_HOME": str(self.home / ".config"),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "WEBKIT_DISABLE_DMABUF_RENDERER": "1",
            "LIBGL_ALWAYS_SOFTWARE": "1",
            "NO_AT_BRIDGE": "1",
            "GTK_A11Y": "none",
        }
        if self.display:
            env["DISPLAY"] = self.display.name
        if self.bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address
        env.update({k: v for k, v in extra.items() if v is not None})
        return env

    def start(self, *args, **env):
        process = subprocess.Popen([str(EXECUTABLE), *args], env=self.env(**env),
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.processes.append(process)
        return process

    def run(self, *args, timeout=CEILING, stdin=b"", **env):
        return subprocess.run([str(EXECUTABLE), *args], env=self.env(**env), input=stdin,
                              capture_output=True, timeout=timeout)

    def x(self, *command):
        """Runs an X client (xdotool, xwininfo, xprop) on this display."""
        result = subprocess.run(list(command), env=self.env(), capture_output=True, text=True,
                                timeout=CEILING)
        return result.stdout

    def clipboard(self, target=None):
        """The clipboard's text (or the given target's), "" when nobody holds
        it or it lacks the target. A program that gives the clipboard up while a
        read is on its way may never answer that read, and xclip waits for ever:
        each try is bounded and tried again."""
        command = ["xclip", "-o", "-selection", "clipboard"] + (["-t", target] if target else [])
        deadline = time.monotonic() + CEILING
        while True:
            try:
                result = subprocess.run(command, env=self.env(), capture_output=True, timeout=10)
                return result.stdout.decode() if result.returncode == 0 else ""
            except subprocess.TimeoutExpired:
                if time.monotonic() > deadline:
                    raise

    def close(self):
        for process in self.processes:
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=CEILING)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        for service in (self.bus, self.display):
            if service:
                service.close()
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


SYSTEM_PYTHON = "/usr/bin/python3"  # Debian's, which has python3-gi
HERE = Path(__file__).resolve().parent


class TrayHost:
    """A status-notifier watcher on the sandbox's bus: the app's tray item
    registers with it, and its menu can then be listed and clicked."""

    # An item registers within a second or so. Now and then one misses a watcher
    # that was there before it; it registers as soon as a watcher appears anew.
    MISSED_SECONDS = 30

    def __init__(self, sandbox):
        self.sandbox = sandbox
        self.item = None
        self._start()

    def _start(self):
        self.process = subprocess.Popen([SYSTEM_PYTHON, str(HERE / "tray_watcher.py")],
                                        env=self.sandbox.env(), stdout=subprocess.PIPE, text=True)
        self.sandbox.processes.append(self.process)
        self._lines = queue.Queue()

        def read(stdout, lines):
            for line in stdout:
                lines.put(line.strip())
            lines.put("")

        threading.Thread(target=read, args=(self.process.stdout, self._lines),
                         daemon=True).start()
        if self._line(CEILING) != "ready":
            raise RuntimeError("the status-notifier watcher did not start")

    def _line(self, timeout):
        """The watcher's next line; None when none came in time, "" once it ended."""
        try:
            return self._lines.get(timeout=timeout)
        except queue.Empty:
            return None

    def wait_for_item(self):
        """The app's tray item, once registered; the watcher is started again
        (as when a desktop's panel restarts) for an item that missed it."""
        if self.item is None:
            item = self._line(self.MISSED_SECONDS)
            if not item:
                self.process.terminate()
                self.process.wait(timeout=CEILING)
                self._start()
                item = self._line(CEILING)
            if not item:
                raise TimeoutError("the app's tray item did not register")
            self.item = item
        return self.item

    def _client(self, *args):
        result = subprocess.run(
            [SYSTEM_PYTHON, str(HERE / "tray_client.py"), self.wait_for_item(),
             "/org/ayatana/NotificationItem/tessalock_main/Menu", *args],
            env=self.sandbox.env(), capture_output=True, text=True, timeout=CEILING)
        if result.returncode != 0:
            raise RuntimeError(result.stderr)
        return result.stdout

    def labels(self):
        return json.loads(self._client("list"))

    def click(self, label):
        self._client("click", label)


class XWindow:
    """A top-level window of the app, found by its label, read with X tools."""

    def __init__(self, sandbox, window_id):
        self.sandbox = sandbox
        self.id = window_id

    @classmethod
    def find(cls, sandbox, label):
        def search():
            for window_id in sandbox.x("xdotool", "search", "--classname", "tessalock").split():
                role = sandbox.x("xprop", "-id", window_id, "WM_WINDOW_ROLE")
                if role.strip().endswith(f'"{label}"'):
                    return window_id
            return None
        return cls(sandbox, wait_for(search, what=f"window {label!r}"))

    def title(self):
        return self.sandbox.x("xdotool", "getwindowname", self.id).strip()

    def info(self):
        return self.sandbox.x("xwininfo", "-id", self.id)

    def size(self):
        fields = dict(line.strip().split(": ", 1) for line in self.info().splitlines()
                      if ": " in line)
        return int(fields["Width"]), int(fields["Height"])

    def mapped(self):
        return "IsViewable" in self.info()

    def properties(self):
        return self.sandbox.x("xprop", "-id", self.id)

    def close_request(self):
        send_delete_window(self.sandbox.display.name, int(self.id, 0))


def send_delete_window(display_name, window):
    """Sends WM_DELETE_WINDOW as a window manager would for the close button."""
    xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.c_void_p]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                    ("pad", ctypes.c_long * 12)]

    display = xlib.XOpenDisplay(display_name.encode())
    if not display:
        raise RuntimeError("cannot open " + display_name)
    try:
        event = ClientMessage()
        event.type = 33  # ClientMessage
        event.window = window
        event.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.format = 32
        event.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.data[1] = 0  # CurrentTime
        xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        xlib.XFlush(display)
    finally:
        xlib.XCloseDisplay(display)


class WebDriver:
    """A WebDriver session on the app, through WebKitWebDriver."""

    def __init__(self, sandbox, args=(), **env):
        self.port = free_port()
        self.process = subprocess.Popen(
            ["WebKitWebDriver", f"--port={self.port}", "--host=127.0.0.1"],
            env=sandbox.env(**env), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        sandbox.processes.append(self.process)
        self.base = f"http://127.0.0.1:{self.port}"
        wait_for(self._status, what="the WebDriver server")
        capabilities = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
            "binary": str(EXECUTABLE), "args": ["--automation", *args]}}}}
        self.session = self._call("POST", "/session", capabilities)["sessionId"]
        # Scripts that wait for the page (a key derivation, a service round trip)
        # end by their own condition; only a hang reaches the ceiling.
        milliseconds = int(CEILING * 1000)
        self.command("POST", "/timeouts", {"script": milliseconds, "pageLoad": milliseconds})
        self._wait_until_loaded()

    def _wait_until_loaded(self):
        """Both pages have run their scripts."""
        def loaded():
            handles = self.command("GET", "/window/handles")
            if len(handles) < 2:
                return False
            for handle in handles:
                self.switch_to(handle)
                if self.script("return document.readyState") != "complete":
                    return False
            return True
        wait_for(loaded, what="both pages to load")

    def _status(self):
        try:
            return self._call("GET", "/status")
        except (OSError, urllib.error.URLError):
            return None

    def _call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=CEILING) as answer:
                value = json.load(answer)["value"]
            moved()
            return value
        except urllib.error.HTTPError as error:
            detail = json.load(error)["value"]
            raise WebDriverError(detail.get("error"), detail.get("message")) from None

    def command(self, method, path, body=None):
        return self._call(method, f"/session/{self.session}{path}", body)

    def handles(self):
        """The windows' handles, "main" first."""
        handles = self.command("GET", "/window/handles")
        def is_main(handle):
            self.switch_to(handle)
            return not self.url().endswith("/quick.html")
        return sorted(handles, key=lambda handle: not is_main(handle))

    def switch_to(self, handle):
        self.command("POST", "/window", {"handle": handle})

    def switch_to_page(self, page):
        """Switches to the window whose page address ends with `page`."""
        def find():
            for handle in self.handles():
                self.switch_to(handle)
                if self.url().endswith(page):
                    return handle
            return None
        return wait_for(find, what=f"a window showing {page}")

    def call(self, key, body):
        """Calls a command from the current page, as its own scripts would;
        `body` is the JSON text of the arguments. Answers [status, text]."""
        return self.async_script(COMMAND_CALL, key, body)

    def url(self):
        return self.command("GET", "/url")

    def script(self, source, *args):
        return self.command("POST", "/execute/sync", {"script": source, "args": list(args)})

    def async_script(self, source, *args):
        return self.command("POST", "/execute/async", {"script": source, "args": list(args)})

    def close(self, sandbox=None):
        """Ends the session, which ends the app; with the sandbox, waits for that."""
        try:
            self._call("DELETE", f"/session/{self.session}")
        except (OSError, WebDriverError):
            pass
        if sandbox is not None:
            wait_for(lambda: not sandbox.app_running(), what="the app to end")


COMMAND_CALL = """
const [key, body, done] = arguments;
fetch('ipc://localhost/' + encodeURIComponent(key), {
  method: 'POST', headers: {'Content-Type': 'application/json'}, body,
}).then(async (r) => done([r.status, await r.text()]), (e) => done(['error', String(e)]));
"""


class WebDriverError(Exception):
    pass
