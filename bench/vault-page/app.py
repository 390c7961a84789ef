#!/usr/bin/env python3
"""The app side of the vault page benchmark: the real app, its main window
shown on its own X server, signed in by its controls, then the page script's
timings and the app's memory. Reads the job as JSON on stdin and prints the
results as JSON."""

import json
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True
ROOT = Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "tests" / "e2e"), str(ROOT / "bench"), str(ROOT / "bench" / "startup")]

import processes  # noqa: E402
from app_pages import AppPages  # noqa: E402
from harness import Sandbox, XWindow  # noqa: E402
from page_script import Service, page_call, service_code  # noqa: E402


def call(app, name, argument):
    return page_call(app.driver, "vaultPageBench", name, argument)


def scroll(app, frames):
    call(app, "startScroll", frames)
    while True:
        result = call(app, "scrollResult", None)
        if result:
            return result
        time.sleep(1)


def app_memory(app):
    """PSS of the app's processes: the program and its web and network processes."""
    tree = processes.descendants(app.driver.process.pid)[1:]
    return {pid: entry for pid, entry in processes.memory(tree).items()
            if not entry[0].startswith("xdg-dbus-proxy")}


def main():
    job = json.load(sys.stdin)
    with Sandbox() as sandbox:
        app = AppPages(sandbox, Service(job["origin"]))
        try:
            app.driver.command("POST", "/timeouts", {"script": 300_000})
            window = XWindow.find(sandbox, "main")
            app.sign_in(job["email"], job["password"], service_code(job["authenticator"]))
            app.wait_text("Search vaults")
            app.script(Path(job["bundle"]).read_text() + "\nreturn typeof vaultPageBench;")
            # The vault's lists as tiles: the passwords client has synchronised every item.
            call(app, "toVaultTop", job["at"])
            results = {
                "window": list(window.size()) if window.mapped() else None,
                "memoryBefore": app_memory(app),
                "open": [call(app, "openList", job["at"]) for _ in range(job["runs"])],
                "answer": [call(app, "fetchAnswer", job["folder"])["ms"]
                           for _ in range(job["runs"])],
                "fetch": [call(app, "fetchAndDecrypt", job["folder"])["ms"]
                          for _ in range(job["runs"])],
                "scroll": scroll(app, job["scrollFrames"]),
                "select": [call(app, "select", title) for title in job["titles"]],
                "memory": app_memory(app),
            }
            # What the engine still holds once it has had time to give back its garbage.
            time.sleep(job["settleSeconds"])
            results["memorySettled"] = app_memory(app)
        finally:
            app.close(sandbox)
    json.dump(results, sys.stdout)


if __name__ == "__main__":
    main()
