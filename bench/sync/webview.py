#!/usr/bin/env python3
"""Runs the first synchronisation inside the app's own main page (WebKitGTK),
through the end-to-end harness: its own X server, bus and home folder, and
WebKitWebDriver. Reads {"bundle", "signIn", "keys", "passes", "runs"} as JSON
on stdin; prints {"firstSync": [ms, ...], "typing": [...], "shown": n,
"phases": {...}} as JSON: the first synchronisations with the search typed
after each, and the parts of one timed alone."""

import json
import sys
from pathlib import Path

sys.dont_write_bytecode = True
ROOT = Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "tests" / "e2e"), str(ROOT / "bench")]

from page_script import app_page, page_call, service_code  # noqa: E402


def call(driver, name, argument):
    return page_call(driver, "syncBench", name, argument)


def main():
    job = json.load(sys.stdin)
    with app_page(job["bundle"], "syncBench") as driver:
        # A first synchronisation of the largest size takes minutes in the page.
        driver.command("POST", "/timeouts", {"script": 900_000})
        sign_in = dict(job["signIn"])
        sign_in["code"] = service_code(sign_in.pop("authenticator"))()
        call(driver, "signIn", sign_in)
        asked = dict(job["keys"], passes=job["passes"])
        runs = [call(driver, "firstSync", asked) for _ in range(job["runs"])]
        phases = call(driver, "phases", job["keys"])
    json.dump(
        {
            "firstSync": [run["ms"] for run in runs],
            "typing": [run["typing"] for run in runs],
            "shown": runs[-1]["shown"],
            "phases": phases,
        },
        sys.stdout,
    )


if __name__ == "__main__":
    main()
