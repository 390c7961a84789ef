#!/usr/bin/env python3
"""Writes a kit's PDF files inside the app's own main page (WebKitGTK),
through the end-to-end harness: its own X server, bus and home folder, and
WebKitWebDriver. Reads {"bundle", "kit", "origin", "runs"} as JSON on stdin;
prints {"times": [ms per file, ...], "sizes": [bytes, ...]} as JSON."""

import json
import sys
from pathlib import Path

sys.dont_write_bytecode = True
ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from harness import Sandbox, WebDriver  # noqa: E402


def main():
    job = json.load(sys.stdin)
    bundle = Path(job["bundle"]).read_text()
    with Sandbox() as sandbox:
        driver = WebDriver(sandbox)
        try:
            driver.command("POST", "/timeouts", {"script": 55_000})
            driver.switch_to(driver.handles()[0])
            driver.script(bundle + "\nreturn typeof globalThis.kitPdfBench;")
            answer = driver.script(
                "const [kit, origin, runs] = arguments;"
                "return globalThis.kitPdfBench.run({ kit, origin, runs });",
                job["kit"], job["origin"], job["runs"])
        finally:
            driver.close(sandbox)
    json.dump(answer, sys.stdout)


if __name__ == "__main__":
    main()
