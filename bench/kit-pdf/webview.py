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
sys.path[:0] = [str(ROOT / "tests" / "e2e"), str(ROOT / "bench")]

from page_script import app_page  # noqa: E402


def main():
    job = json.load(sys.stdin)
    with app_page(job["bundle"], "kitPdfBench") as driver:
        answer = driver.script(
            "const [kit, origin, runs] = arguments;"
            "return globalThis.kitPdfBench.run({ kit, origin, runs });",
            job["kit"], job["origin"], job["runs"])
    json.dump(answer, sys.stdout)


if __name__ == "__main__":
    main()
