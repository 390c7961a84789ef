#!/usr/bin/env python3
"""The app side of the passwords screens benchmark: the real app, its main
window shown on its own X server, signed in by its controls, then the page
script's search and redraw timings. Reads the job as JSON on stdin and prints
the results as JSON."""

import json
import sys
from pathlib import Path

sys.dont_write_bytecode = True
ROOT = Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "tests" / "e2e"), str(ROOT / "bench")]

from app_pages import AppPages  # noqa: E402
from harness import Sandbox, XWindow  # noqa: E402
from page_script import Service, page_call, service_code  # noqa: E402


def call(app, name, argument):
    return page_call(app.driver, "passwordsScreensBench", name, argument)


def main():
    job = json.load(sys.stdin)
    with Sandbox() as sandbox:
        app = AppPages(sandbox, Service(job["origin"]))
        try:
            app.driver.command("POST", "/timeouts", {"script": 300_000})
            window = XWindow.find(sandbox, "main")
            app.sign_in(job["email"], job["password"], service_code(job["authenticator"]),
                        timeout=180)
            app.wait_text("Search vaults", timeout=180)
            app.script(Path(job["bundle"]).read_text() + "\nreturn typeof passwordsScreensBench;")
            results = {
                "window": list(window.size()) if window.mapped() else None,
                "search": call(app, "search", job["search"]),
                "redraw": call(app, "redraw", job["redraw"]),
            }
        finally:
            app.close(sandbox)
    json.dump(results, sys.stdout)


if __name__ == "__main__":
    main()
