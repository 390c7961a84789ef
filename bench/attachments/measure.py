#!/usr/bin/env python3
"""Measures the attachment viewers in one engine: `measure.py app` (the app's web
view, through WebKitWebDriver in the end-to-end harness's sandbox) or
`measure.py chromium` (headless Chromium over its DevTools pipe). Reads the job
as JSON on stdin (page script, style sheet, service address, sign-in, folder,
files); prints {phase: {ms, peakKiB, beforeKiB, processes, detail}} as JSON.
Progress goes to stderr as lines starting with "bench: "."""

import contextlib
import json
import signal
import sys
import threading
import time
import urllib.error
import urllib.request
import uuid
from pathlib import Path

sys.dont_write_bytecode = True
ROOT = Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "bench"), str(ROOT / "bench" / "startup"), str(ROOT / "tests" / "e2e")]

import processes  # noqa: E402
from app_start import WRAPPERS, _app_below, _ours  # noqa: E402
from cdp_pipe import PipedBrowser  # noqa: E402
from chromium_start import CHROMIUM, FLAGS  # noqa: E402
import faulthandler  # noqa: E402

from harness import Sandbox, WebDriver, WebDriverError, wait_for  # noqa: E402
from page_script import service_code  # noqa: E402
from smoke import sized  # noqa: E402

# Long waits here are expected: no stack dumps from the harness's watchdog.
faulthandler.cancel_dump_traceback_later()

SETTLE_SECONDS = sized(3.0, 0.2)
SAMPLE_SECONDS = 0.05
WAIT_SECONDS = 600

CALL = """
const [page, name, argument, done] = arguments;
globalThis[page][name](argument).then(
  (value) => done({ value: value ?? null }),
  (error) => done({ error: `${error}\n${(error && error.stack) || ''}` }));
"""


def say(text):
    print(f"bench: {text}", file=sys.stderr, flush=True)


class PeakMemory:
    """Samples the summed PSS of a changing set of processes from a thread of its own."""

    def __init__(self, members):
        self._members = members
        self._stop = threading.Event()
        self.peak = 0
        self.count = 0
        self._thread = threading.Thread(target=self._run, daemon=True)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *_):
        self._stop.set()
        self._thread.join()
        self._sample()

    def _run(self):
        while not self._stop.is_set():
            self._sample()
            self._stop.wait(SAMPLE_SECONDS)

    def _sample(self):
        total, count = total_pss(self._members())
        if total > self.peak:
            self.peak, self.count = total, count


def total_pss(pids):
    counted = [kib for name, kib in processes.memory(pids).values()
               if name.split()[0] not in WRAPPERS]
    return sum(counted), len(counted)


class PatientWebDriver(WebDriver):
    """Waits for a script's answer as long as the script may take."""

    def _call(self, method, path, body=None):
        if not path.endswith("/execute/async"):
            return super()._call(method, path, body)
        request = urllib.request.Request(self.base + path, data=json.dumps(body).encode(),
                                         method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=WAIT_SECONDS + 30) as answer:
                return json.load(answer)["value"]
        except urllib.error.HTTPError as error:
            detail = json.load(error)["value"]
            raise WebDriverError(detail.get("error"), detail.get("message")) from None


class App:
    """The app under WebKitWebDriver, in a sandbox of its own."""

    name = "app"
    page_global = "attachmentsBench"

    def __init__(self, service):
        self.sandbox = Sandbox()
        self.driver = None
        self.downloads = self.sandbox.home / "Downloads"
        try:
            self.driver = PatientWebDriver(self.sandbox, args=(f"--service-origin={service}",))
            self.driver.command("POST", "/timeouts", {"script": WAIT_SECONDS * 1000})
            self.driver.switch_to(self.driver.handles()[0])
            self.pid = wait_for(lambda: _app_below(self.driver.process.pid), timeout=10,
                                what="the app's process")
        except BaseException:
            self.close()
            raise

    def members(self):
        return processes.descendants(self.pid)

    def load(self, script):
        self.driver.script(script + f"\nreturn typeof globalThis.{self.page_global};")

    def call(self, name, argument=None):
        answer = self.driver.async_script(CALL, self.page_global, name, argument)
        if "error" in answer:
            raise RuntimeError(f"{name} failed in the app's page: {answer['error']}")
        return answer["value"]

    def saved_file(self, answer):
        """The bridge answers the saved file's path once it is written."""
        return Path(answer) if answer and Path(answer).is_file() else None

    def close(self):
        started = _ours(self.sandbox)
        try:
            if self.driver:
                self.driver.close(self.sandbox)
        except TimeoutError:
            say("the app did not end by itself")
        finally:
            self.sandbox.close()
            left = processes.end(started)
            if left:
                say(f"ended {len(left)} leftover process(es) of the app")


class Chromium:
    """Headless Chromium on the service's own copy of the built pages."""

    name = "chromium"
    page_global = "attachmentsBench"

    def __init__(self, service):
        self.service = service
        self.home = Sandbox(display=False, bus=False)
        self.downloads = self.home.root / "downloads"
        self.downloads.mkdir()
        run_id = str(uuid.uuid4())
        self.tag = f"ATTACHMENTS_BENCH_RUN={run_id}"
        # Playback may start without a gesture, as it does in the web view.
        args = [*FLAGS, "--autoplay-policy=no-user-gesture-required",
                f"--user-data-dir={self.home.root / 'profile'}", service + "/"]
        self.browser = PipedBrowser(CHROMIUM, args, self.home.env(ATTACHMENTS_BENCH_RUN=run_id))
        try:
            self._start()
        except BaseException:
            self.close()
            raise

    def _start(self):
        self.browser.send("Browser.setDownloadBehavior",
                          {"behavior": "allow", "downloadPath": str(self.downloads)})
        page = wait_for(self._page, timeout=30, what="Chromium's page")
        self.session = self.browser.send("Target.attachToTarget",
                                         {"targetId": page, "flatten": True})["sessionId"]
        loaded = (f"location.href.startsWith({json.dumps(self.service)})"
                  " && document.readyState === 'complete'")
        wait_for(lambda: self._evaluate(loaded), timeout=30, what="the page to load")

    def _page(self):
        targets = self.browser.send("Target.getTargets")["targetInfos"]
        return next((t["targetId"] for t in targets if t["type"] == "page"), None)

    def _evaluate(self, expression, wait=False):
        answer = self.browser.send("Runtime.evaluate", {
            "expression": expression, "awaitPromise": wait, "returnByValue": True},
            session=self.session, timeout=WAIT_SECONDS)
        if "exceptionDetails" in answer:
            details = answer["exceptionDetails"]
            raise RuntimeError(details.get("exception", {}).get("description") or details["text"])
        return answer["result"].get("value")

    def members(self):
        return {*processes.descendants(self.browser.pid), *processes.with_environment(self.tag)}

    def load(self, script):
        # The desktop entry script publishes its bridge to the program in any page;
        # in a browser nothing answers it, and the page's own fetch and downloads serve.
        self._evaluate("delete globalThis.__tessalockHost")
        self._evaluate(script + f"\n;typeof globalThis.{self.page_global}")

    def call(self, name, argument=None):
        answer = self._evaluate(
            f"globalThis.{self.page_global}[{json.dumps(name)}]({json.dumps(argument)}).then("
            "(value) => ({ value: value ?? null }),"
            "(error) => ({ error: `${error}\\n${(error && error.stack) || ''}` }))", wait=True)
        if "error" in answer:
            raise RuntimeError(f"{name} failed in Chromium's page: {answer['error']}")
        return answer["value"]

    def saved_file(self, answer):
        """The browser writes the download under a temporary name and renames it when done."""
        if not answer or any(p.suffix == ".crdownload" for p in self.downloads.iterdir()):
            return None
        path = self.downloads / answer
        return path if path.is_file() else None

    def close(self):
        started = [processes.identity(pid) for pid in self.members()]
        try:
            self.browser.stop()
        finally:
            left = processes.end(started)
            if left:
                say(f"ended {len(left)} leftover Chromium process(es)")
            self.home.close()


def phase(engine, work, sample_memory=True):
    """Runs `work` after the engine settled: its result, measuring-side milliseconds,
    and the PSS before and at the peak. Reading a process's PSS walks its page
    tables, which holds up the process while it maps or unmaps memory (a read takes
    tens of milliseconds at a gigabyte): without `sample_memory` nothing is read
    while `work` runs, and the peak is 0."""
    time.sleep(SETTLE_SECONDS)
    before, _ = total_pss(engine.members())
    with PeakMemory(engine.members) if sample_memory else contextlib.nullcontext() as memory:
        start = time.monotonic()
        result = work()
        ms = (time.monotonic() - start) * 1000
    peak, count = (memory.peak, memory.count) if memory else (0, 0)
    return result, {"ms": ms, "peakKiB": peak, "beforeKiB": before, "processes": count}


def save(engine, call, size=None):
    """Calls `call`, then waits for the whole file in the engine's download folder."""
    answer = call()
    path = wait_for(lambda: engine.saved_file(answer), timeout=WAIT_SECONDS, interval=0.01,
                    what="the saved file")
    if size is not None and path.stat().st_size != size:
        raise RuntimeError(f"{path.name} was saved with {path.stat().st_size} bytes, not {size}")
    return path


def measure(engine, job):
    engine.load(Path(job["bundle"]).read_text())
    engine.call("style", Path(job["css"]).read_text())
    sign_in = {**job["signIn"], "folder": job["folder"]}
    sign_in["code"] = service_code(sign_in.pop("authenticator"))()
    via = engine.call("signIn", sign_in)
    say(f"{engine.name}: signed in through the {via}")
    video, photo = job["video"], job["photo"]
    figures = {}

    def attempt(key, work):
        """One phase; a phase that fails is reported as not measured, and the next ones run."""
        try:
            figures[key] = work()
            say(f"{engine.name}: {key} {figures[key]['ms']:.0f} ms")
        except Exception as error:  # noqa: BLE001 - any failure is this phase's result
            figures[key] = {"skipped": str(error).strip().splitlines()[0][:300]}
            say(f"{engine.name}: {key} not measured: {figures[key]['skipped']}")
        finally:
            try:
                engine.call("close")
            except Exception:  # noqa: BLE001 - the failure above is the one to report
                pass

    def open_player():
        opened, taken = phase(engine, lambda: engine.call("openPlayer", video))
        # Timed in the page, from mounting the player, without the request's round trip.
        return {**taken, "ms": opened["playingMs"], "detail": opened}

    def save_video():
        saved, taken = phase(
            engine, lambda: save(engine, lambda: engine.call("saveFile", video), video["size"]))
        saved.unlink()
        return taken

    def save_edit():
        # Opening is timed in the page too; the save needs the editor open.
        opened, taken = phase(engine, lambda: engine.call("openEditor", photo))
        figures["openEditor"] = {**taken, "ms": opened}
        engine.call("brighten", 150)
        saved, taken = phase(engine, lambda: save(engine, lambda: engine.call("saveCopy")))
        say(f"{engine.name}: edit saved as {saved.name} ({saved.stat().st_size} bytes)")
        return taken

    attempt("openPlayer", open_player)
    attempt("saveVideo", save_video)
    attempt("saveEdit", save_edit)
    figures.setdefault("openEditor", figures["saveEdit"])
    return figures


def serve(app, chromium, measure_in):
    """Runs `measure_in(engine, job)` in the engine the command line names, `app`
    or `chromium` (engines of these classes), with the job read as JSON from
    stdin, and prints the figures it answers as JSON."""
    # Clean-up runs in `finally` blocks: let a polite stop reach them.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    kind = sys.argv[1] if len(sys.argv) > 1 else ""
    if kind not in ("app", "chromium"):
        sys.exit("usage: measure.py app|chromium < job.json")
    job = json.load(sys.stdin)
    engine = (app if kind == "app" else chromium)(job["service"])
    try:
        figures = measure_in(engine, job)
    finally:
        engine.close()
    json.dump(figures, sys.stdout)


def main():
    serve(App, Chromium, measure)


if __name__ == "__main__":
    main()
