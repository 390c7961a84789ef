#!/usr/bin/env python3
"""Runs the health check in one engine: `measure.py app` (the app's web view)
or `measure.py chromium` (headless Chromium), on the engines of the
attachments benchmark. Reads {"bundle", "service", "count", "passwords", "worker", "early"}
as JSON on stdin
(with "phases", a subset of withoutBreaches and withBreaches);
prints {phase: {ms, longestMs, peakKiB, beforeKiB, ...}} as JSON."""

import sys
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "attachments"))

import measure as engines  # noqa: E402

class App(engines.App):
    page_global = "healthBench"


class Chromium(engines.Chromium):
    page_global = "healthBench"


def measure(engine, job):
    check = {key: job[key] for key in ("count", "passwords", "worker", "early")}
    figures = {}
    engine.load(Path(job["bundle"]).read_text())
    for key, range_origin in (("withoutBreaches", None), ("withBreaches", job["service"])):
        if key not in job["phases"]:
            continue
        def run():
            return engine.call("run", {**check, "range": range_origin})

        # Timed with nothing reading the engine's memory, which would hold up its page;
        # then the same check again for the peak.
        result, taken = engines.phase(engine, run, sample_memory=False)
        _, sampled = engines.phase(engine, run)
        figures[key] = {**taken, **result,
                        "peakKiB": sampled["peakKiB"], "processes": sampled["processes"]}
        engines.say(f"{engine.name}: {key} {result['ms']:.0f} ms")
    return figures


if __name__ == "__main__":
    engines.serve(App, Chromium, measure)
