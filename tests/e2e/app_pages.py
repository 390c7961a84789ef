"""Drives the App's pages in the real main window as a user would: controls
found by their visible label or text, clicked and typed into through
WebDriver's element commands."""

import os
from pathlib import Path

from harness import WebDriver, WebDriverError, XWindow, wait_for
from screen_capture import capture

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"

FIND = r"""
const [kind, text] = arguments;
const shown = (e) => e.getClientRects().length > 0;
const words = (s) => (s || '').replace(/\s+/g, ' ').trim();
if (kind === 'field') {
  const labels = [...document.querySelectorAll('label')].filter((l) => l.control && shown(l.control));
  const label = labels.find((l) => words(l.textContent) === text) ||
    labels.find((l) => words(l.textContent).startsWith(text));
  if (label) return label.control;
  return [...document.querySelectorAll('input, textarea, select')]
    .find((e) => e.getAttribute('aria-label') === text && shown(e)) || null;
}
if (kind === 'css') return [...document.querySelectorAll(text)].find(shown) || null;
return [...document.querySelectorAll('button, a, [role=button]')]
  .find((e) => words(e.textContent) === text && shown(e)) || null;
"""


class AppPages:
    """The main window of one running app, pointed at a reference service."""

    def __init__(self, sandbox, service, args=(), **env):
        self.sandbox = sandbox
        self.driver = WebDriver(sandbox, args=(f"--service-origin={service.origin}", *args), **env)
        self._to_main()

    def _to_main(self):
        self.driver.switch_to(self.driver.handles()[0])

    def close(self, sandbox=None):
        self.driver.close(sandbox)

    def script(self, source, *args):
        return self.driver.script(source, *args)

    def _find(self, kind, text, timeout=60.0):
        return wait_for(lambda: self.script(FIND, kind, text), timeout,
                        what=f"{kind} {text!r} on {self.path()}: {self.text()[:300]!r}")

    def field(self, label):
        return self._find("field", label)

    def control(self, text):
        return self._find("control", text)

    def has_control(self, text):
        return self.script(FIND, "control", text) is not None

    def css(self, selector):
        return self._find("css", selector)

    def _on_fresh(self, find, act):
        """Acts on a control found anew when a re-render replaced the one found."""
        for attempt in range(5):
            element = find()
            try:
                return act(element[ELEMENT])
            except WebDriverError as error:
                if error.args[0] != "stale element reference" or attempt == 4:
                    raise

    def click(self, text):
        self._on_fresh(lambda: self.control(text),
                       lambda id: self.driver.command("POST", f"/element/{id}/click", {}))

    def type(self, label, text):
        def fill(id):
            # Emptied and announced in one step, as a user's delete would: WebDriver's clear
            # fires no input event, so a render in between would put the page's text back.
            self.driver.command("POST", "/execute/sync", {
                "script": "const e = arguments[0]; if (e.value !== '') { e.value = '';"
                          " e.dispatchEvent(new Event('input', {bubbles: true})); }",
                "args": [{ELEMENT: id}]})
            self.driver.command("POST", f"/element/{id}/value", {"text": text})
        self._on_fresh(lambda: self.field(label), fill)
        wait_for(lambda: self.script("return arguments[0].value", self.field(label)) == text,
                 what=f"{label!r} to hold what was typed")

    def screenshot(self, element=None):
        """The element (else the whole window) as a PNG, as the screen shows it."""
        window = XWindow.find(self.sandbox, "main")
        if element is None:
            return capture(self.sandbox.display.name, int(window.id, 0))
        x, y, width, height, inner_height = self.script(
            "const r = arguments[0].getBoundingClientRect();"
            "return [r.x, r.y, r.width, r.height, innerHeight].map(Math.round);", element)
        # Anything above the page (a menu bar) pushes it down.
        top = window.size()[1] - inner_height
        return capture(self.sandbox.display.name, int(window.id, 0), x, y + top, width, height)

    def text(self):
        return self.script("return document.body.innerText") or ""

    def path(self):
        return self.script("return location.pathname")

    def wait_text(self, text, timeout=60.0):
        return wait_for(lambda: text in self.text(), timeout,
                        what=f"{text!r} on {self.path()}: {self.text()[:400]!r}")

    def wait_path(self, path, timeout=60.0):
        return wait_for(lambda: self.path() == path, timeout,
                        what=f"the path {path} (now {self.path()})")

    def alert(self):
        return self.script(
            "const a = [...document.querySelectorAll('[role=alert]')]"
            ".map((e) => e.textContent.trim()).filter(Boolean); return a.join(' | ');")

    def wait_alert(self, sentence, timeout=60.0):
        return wait_for(lambda: sentence in self.alert(), timeout,
                        what=f"the alert {sentence!r} (shown: {self.alert()!r}; "
                             f"page: {self.text()[:300]!r})")

    def sign_in(self, email, password, code, timeout=60.0):
        """Signs in from the first page with the password and an authenticator
        code, and waits for the vault. `code` may be a function giving the code
        (an authenticator's next_code), asked only once the page wants it."""
        self.wait_text("Create a vault")
        self.type("Email", email)
        self.type("Password", password)
        self.click("Sign in")
        self.type("Code from your authenticator app", code() if callable(code) else code)
        self.click("Continue")
        self.wait_path("/vault", timeout)

    def make_kit(self, holders=("Ann Smith", "Bo Jones", "Cy Lee")):
        """Runs the emergency kit wizard from its first step to its end; the
        parts' PDFs are saved on the way."""
        self.wait_text("If you can't open your vault, who can?")
        self.click("Next")
        self.wait_text("Who will hold the parts?")
        for x, holder in enumerate(holders, start=1):
            self.type(f"Who holds part {x}", holder)
        self.click("Make the kit")
        self.wait_text("Print your emergency kit")
        # The parts are saved one after the other; all of them before going on.
        downloads = self.sandbox.home / "Downloads"
        wait_for(lambda: len(list(downloads.glob("*.pdf"))) >= len(holders), timeout=60,
                 what="the kit's PDFs in the Downloads folder")
        self.click("I have printed it")
        self.wait_text("Check each part is safe")
        for x, holder in enumerate(holders, start=1):
            box = self.field(f"Part {x} is printed and will go to {holder}")
            self.driver.command("POST", f"/element/{box[ELEMENT]}/click", {})
        self.click("Finish")

    def shoot(self, name, element=None):
        """Keeps a picture of the window (or of the element) when
        TESSALOCK_E2E_SHOTS names a folder."""
        folder = os.environ.get("TESSALOCK_E2E_SHOTS")
        if folder:
            Path(folder).mkdir(parents=True, exist_ok=True)
            (Path(folder) / f"{name}.png").write_bytes(self.screenshot(element))

    def navigate(self, path):
        """Moves within the App as a link would."""
        self.script("history.pushState({}, '', arguments[0]);"
                    "dispatchEvent(new PopStateEvent('popstate'));", path)
