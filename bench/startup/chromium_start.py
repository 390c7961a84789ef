"""One start of headless Chromium on the built pages, served on loopback."""

import sys
import time
import uuid

import processes
from harness import Sandbox, wait_for
from start import PAGES, TIMING_PROBE, Start
from cdp_pipe import PipedBrowser

CHROMIUM = "/usr/bin/chromium"
FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--no-first-run"]


def measure(settle, site):
    # A home folder of its own, so nothing is written to the real one.
    with Sandbox(display=False, bus=False) as home:
        run_id = str(uuid.uuid4())
        tag = f"STARTUP_BENCH_RUN={run_id}"
        args = [*FLAGS, f"--user-data-dir={home.root / 'profile'}", site.url + PAGES[0]]
        env = home.env(STARTUP_BENCH_RUN=run_id)
        started = []
        exec_at = time.time()
        browser = PipedBrowser(CHROMIUM, args, env)
        try:
            # Headless Chromium takes one address on its command line: the second
            # page opens at once in a background tab, as the app's second window
            # loads hidden.
            browser.send("Target.createTarget", {"url": site.url + PAGES[1], "background": True})
            time.sleep(max(0.0, exec_at + settle - time.time()))
            members = _members(browser, tag)
            sampled_at = time.time()
            memory = processes.memory(members)
            pages = _timings(browser)
        finally:
            started = [processes.identity(pid) for pid in _members(browser, tag)]
            browser.stop()
            stragglers = processes.end(started)
            if stragglers:
                print(f"ended {len(stragglers)} leftover Chromium process(es)", file=sys.stderr)
    return Start(exec_at=exec_at, pages=pages, memory=memory, sampled_at=sampled_at)


def _members(browser, tag):
    """The browser's tree and the crash handlers that detach from it (found by the
    run's tag in their environment)."""
    return {*processes.descendants(browser.pid), *processes.with_environment(tag)}


def _timings(browser):
    targets = browser.send("Target.getTargets")["targetInfos"]
    timings = {}
    for target in targets:
        if target["type"] != "page":
            continue
        session = browser.send("Target.attachToTarget",
                               {"targetId": target["targetId"], "flatten": True})["sessionId"]
        timing = wait_for(lambda: _loaded(browser, session), timeout=30,
                          what=f"{target['url']} to load")
        timings[timing["path"]] = timing
    return timings


def _loaded(browser, session):
    answer = browser.send("Runtime.evaluate", {"expression": f"(() => {{{TIMING_PROBE}}})()",
                                               "returnByValue": True}, session=session)
    timing = answer["result"]["value"]
    return timing if timing["load"] is not None else None
