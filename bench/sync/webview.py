#!/usr/bin/env python3
"""Runs the first synchronisation inside the app's own main page (WebKitGTK),
through the end-to-end harness: its own X server, bus and home folder, and
WebKitWebDriver. Reads {"bundle", "signIn", "keys", "runs"} as JSON on stdin;
prints {"firstSync": [ms, ...], "shown": n} as JSON."""

import json
import sys
from pathlib import Path

sys.dont_write_bytecode = True
ROOT = Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "tests" / "e2e"), str(ROOT / "bench")]

from harness import Sandbox, WebDriver  # noqa: E402
from page_script import page_call  # noqa: E402


def call(driver, name, argument):
    return page_call(driver, "syncBench", name, argument)


def main():
    job = json.load(sys.stdin)
    bundle = Path(job["bundle"]).read_text()
    with Sandbox() as sandbox:
        driver = WebDriver(sandbox)
        try:
            driver.command("POST", "/timeouts", {"script": 55_000})
            driver.switch_to(driver.handles()[0])
            driver.script(bundle + "\nreturn typeof globalThis.syncBench;")
            call(driver, "signIn", job["signIn"])
            runs = [call(driver, "firstSync", job["keys"]) for _ in range(job["runs"])]
        finally:
            driver.close(sandbox)
    json.dump({"firstSync": [run["ms"] for run in runs], "shown": runs[-1]["shown"]}, sys.stdout)


if __name__ == "__main__":
    main()
