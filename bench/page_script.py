"""What the app sides of the benchmarks share: a benchmark's page script
loaded in the app's main page, calls into it, and the service the app is
pointed at."""

import time
from contextlib import contextmanager
from pathlib import Path

from harness import Sandbox, WebDriver
from service_support import Authenticator

CALL = """
const [script, name, argument, done] = arguments;
globalThis[script][name](argument).then(
  (value) => done({ value: value ?? null }),
  (error) => done({ error: String((error && error.stack) || error) }));
"""


class Service:
    """The service by its origin, as AppPages takes it."""

    def __init__(self, origin):
        self.origin = origin


def service_code(authenticator):
    """The code of the authenticator {"secret", "aheadMs"} for the service's clock,
    which runs aheadMs ahead of this one, made when the page asks for it: a slow
    start of the app cannot outlast it."""
    app = Authenticator(authenticator["secret"])
    return lambda: app.code_at(int(time.time() * 1000 + authenticator["aheadMs"]) // 30_000)


def page_call(driver, script, name, argument):
    """Runs `name` of the page script published as `script` and answers what
    its promise gives."""
    answer = driver.async_script(CALL, script, name, argument)
    if "error" in answer:
        raise RuntimeError(f"{name} failed in the app's page: {answer['error']}")
    return answer["value"]


@contextmanager
def app_page(bundle, script):
    """The app's main page on its own X server, bus and home folder, with the
    bundle at `bundle` loaded, publishing `script`; its WebDriver."""
    with Sandbox() as sandbox:
        # The sign-in page's animated scene stays behind the script's work; with
        # animations off it draws one still frame instead of taking cores from it.
        gtk = sandbox.home / ".config" / "gtk-3.0"
        gtk.mkdir(parents=True, exist_ok=True)
        (gtk / "settings.ini").write_text("[Settings]\ngtk-enable-animations=false\n")
        driver = WebDriver(sandbox)
        try:
            driver.command("POST", "/timeouts", {"script": 55_000})
            driver.switch_to(driver.handles()[0])
            driver.script(Path(bundle).read_text() + f"\nreturn typeof globalThis.{script};")
            yield driver
        finally:
            driver.close(sandbox)
