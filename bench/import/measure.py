#!/usr/bin/env python3
"""Runs the page's side of large imports in one engine: `measure.py app` (the app's
web view) or `measure.py chromium` (headless Chromium), on the engines of the
attachments benchmark. Reads {"bundle", "service", "worker", "existing", "sizes":
[{"rows", "runs"}], "idleMs"} as JSON on stdin; prints {rows: [run, ...], "idle": probe}
as JSON, each run the page's figures with the engine's PSS before and at its peak, and
the probe over the page left alone for idleMs first."""

import sys
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "attachments"))

import measure as engines  # noqa: E402


class App(engines.App):
    page_global = "importBench"


class Chromium(engines.Chromium):
    page_global = "importBench"


def measure(engine, job):
    figures = {}
    engine.load(Path(job["bundle"]).read_text())
    figures["idle"] = engines.phase(engine, lambda: engine.call("idle", {"ms": job["idleMs"]}))[0]
    for size in job["sizes"]:
        rows = size["rows"]
        engine.call("make", {"rows": rows, "existing": job["existing"]})
        runs = figures.setdefault(str(rows), [])
        for _ in range(size["runs"]):
            result, taken = engines.phase(
                engine, lambda: engine.call("run", {"worker": job["worker"]}))
            runs.append({**taken, **result})
            engines.say(f"{engine.name}: {rows} rows, preview in {result['previewMs']:.0f} ms, "
                        f"longest {result['longestMs']:.0f} ms, {result['over50']} over 50 ms")
    return figures


if __name__ == "__main__":
    engines.serve(App, Chromium, measure)
