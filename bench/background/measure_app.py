#!/usr/bin/env python3
"""The sign-in page's background in the app's web view under Xvfb: animation
frames per second and CPU use of the app's web process, per mode. Reads
{"service", "seconds"} as JSON on stdin; prints {mode: {fps, cpu}} as JSON."""

import json
import os
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "startup"))
sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

from harness import Sandbox, WebDriver, XWindow, wait_for  # noqa: E402
from processes import CLOCK_TICKS, command_line, descendants  # noqa: E402

from modes import MODES, SETUP  # noqa: E402
from smoke import sized  # noqa: E402

# How long each step is left to settle before the next (a tenth in the smoke run).
SETTLE = sized(1.0, 0.1)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def main():
    job = json.load(sys.stdin)
    seconds = float(job["seconds"])
    sandbox = Sandbox()
    driver = WebDriver(sandbox, args=(f"--service-origin={job['service']}",))
    figures = {}
    try:
        driver.switch_to(driver.handles()[0])
        window = XWindow.find(sandbox, "main")
        web = [pid for pid in descendants(driver.process.pid)
               if any("WebKitWebProcess" in part for part in command_line(pid))]
        if not web:
            raise RuntimeError("no web process found")
        for mode in MODES:
            driver.script("history.pushState({}, '', '/download');"
                          "dispatchEvent(new PopStateEvent('popstate'));")
            time.sleep(SETTLE)
            driver.script(SETUP, "reduced" if mode == "reduced" else mode)
            driver.script("history.pushState({}, '', '/login');"
                          "dispatchEvent(new PopStateEvent('popstate'));")
            wait_for(lambda: driver.script("return window.__benchFrames.count") > 3, timeout=60,
                     what="the scene to run") if mode != "reduced" else time.sleep(3 * SETTLE)
            time.sleep(3 * SETTLE)
            if mode == "hidden":
                window.close_request()
                wait_for(lambda: driver.script("return document.hidden"), what="hidden")
                time.sleep(SETTLE)
            frames = driver.script("return window.__benchFrames.count")
            cpu = sum(cpu_seconds(pid) for pid in web)
            started = time.monotonic()
            time.sleep(seconds)
            taken = time.monotonic() - started
            frames = driver.script("return window.__benchFrames.count") - frames
            cpu = sum(cpu_seconds(pid) for pid in web) - cpu
            figures[mode] = {"fps": frames / taken, "cpu": 100 * cpu / taken}
            print(f"app {mode}: {figures[mode]}", file=sys.stderr)
            if mode == "hidden":
                sandbox.run("again", timeout=30)
                wait_for(window.mapped, what="main to come back")
    finally:
        driver.close(sandbox)
        sandbox.close()
    print(json.dumps(figures))


if __name__ == "__main__":
    os.environ.setdefault("PYTHONDONTWRITEBYTECODE", "1")
    main()
