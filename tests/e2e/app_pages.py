"""Drives the App's pages in the real main window as a user would: controls
found by their visible label or text, clicked and typed into through
WebDriver's element commands."""

import os
import time
from pathlib import Path

from harness import CEILING, Sandbox, WebDriver, WebDriverError, XWindow, moved, wait_for
from screen_capture import capture
from service_support import cleanup, new_account, start_service, start_with_account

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


# The first shown control with this text inside an element matching the
# selector whose own text holds `within`.
CONTROL_WITHIN = r"""
const [selector, within, text] = arguments;
const words = (s) => (s || '').replace(/\s+/g, ' ').trim();
const shown = (e) => e.getClientRects().length > 0;
for (const box of document.querySelectorAll(selector)) {
  if (!shown(box) || !words(box.innerText).includes(within)) continue;
  const control = [...box.querySelectorAll('button, a, [role=button], [role=menuitem]')]
    .find((b) => words(b.textContent) === text && shown(b));
  if (control) return control;
}
return null;
"""

# Sets a control's value as typing or picking would, for controls WebDriver cannot
# type into the same way everywhere (dates, ranges, selects).
SET_VALUE = """
const [element, value] = arguments;
const prototype = Object.getPrototypeOf(element);
Object.getOwnPropertyDescriptor(prototype, 'value').set.call(element, value);
element.dispatchEvent(new Event('input', { bubbles: true }));
element.dispatchEvent(new Event('change', { bubbles: true }));
"""

# Picks the option of a select shown with this text, as a user's choice would.
CHOOSE = r"""
const [select, text] = arguments;
const option = [...select.options].find((o) => o.textContent === text);
if (!option) return false;
select.value = option.value;
select.dispatchEvent(new Event('change', { bubbles: true }));
return true;
"""

# Controls that neither a label, an aria-label nor their own text names.
UNNAMED = """
return [...document.querySelectorAll('button, a, input, textarea, select')]
  .filter((e) => !(e.labels?.length || e.getAttribute('aria-label') || e.textContent.trim()))
  .map((e) => e.outerHTML);
"""

DRAG = """
const [from, to] = arguments;
const transfer = new DataTransfer();
const fire = (target, type) => target.dispatchEvent(
  new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
fire(from, 'dragstart');
fire(to, 'dragenter');
fire(to, 'dragover');
fire(to, 'drop');
fire(from, 'dragend');
"""

VAULT_TILE = """
return [...document.querySelectorAll('.vault-tile')]
  .find((tile) => tile.querySelector('span')?.textContent === arguments[0]) || null;
"""

# Notes whether the next mouse press reaches the element (or what is inside it).
LISTEN_FOR_PRESS = """
const element = arguments[0];
element.__e2ePressed = false;
element.addEventListener('mousedown', () => { element.__e2ePressed = true; },
  { capture: true, once: true });
"""

# A press counts as felt when it reached the element, when the element left
# the page, or when it can no longer be pressed (a disabled control feels none;
# WebDriver picks an option of a list without pressing anything).
PRESS_FELT = """
const element = arguments[0];
return element.__e2ePressed !== false || !element.isConnected || element.disabled === true
  || element.tagName === 'OPTION' || element.getClientRects().length === 0;
"""

SMALLEST = {"width": 420, "height": 480}
USUAL = {"width": 1000, "height": 760}
STALE = "stale element reference"


class Found(dict):
    """An element as WebDriver names it, which remembers how it was found: a
    page that re-renders replaces its elements, and the command that meets the
    old one finds it again and runs once more."""

    def __init__(self, locate, reference):
        super().__init__(reference)
        self._locate = locate

    def find_again(self):
        self.clear()
        self.update(self._locate())


def on_fresh(run, *elements):
    """Runs a command on elements, finding them again while a re-render has
    just replaced one; a page that never settles reaches the ceiling."""
    deadline = time.monotonic() + CEILING
    findable = any(isinstance(element, Found) for element in elements)
    while True:
        try:
            return run()
        except WebDriverError as error:
            if error.args[0] != STALE or not findable or time.monotonic() > deadline:
                raise
        moved()
        for element in elements:
            if isinstance(element, Found):
                element.find_again()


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
        """Runs script in the page; elements among the arguments that a re-render
        replaced are found again."""
        return on_fresh(lambda: self.driver.script(source, *args), *args)

    def async_script(self, source, *args):
        return on_fresh(lambda: self.driver.async_script(source, *args), *args)

    def find(self, source, *args, what="element"):
        """Waits for the script to answer something and answers it; an element
        comes as a Found."""
        def locate():
            return wait_for(lambda: self.script(source, *args),
                            what=lambda: f"{what} on {self.path()}: {self.text()[:400]!r}")
        answer = locate()
        if isinstance(answer, dict) and ELEMENT in answer:
            return Found(locate, answer)
        return answer

    def _find(self, kind, text):
        return self.find(FIND, kind, text, what=f"{kind} {text!r}")

    def field(self, label):
        return self._find("field", label)

    def control(self, text):
        return self._find("control", text)

    def has_control(self, text):
        return self.script(FIND, "control", text) is not None

    def css(self, selector):
        return self._find("css", selector)

    def within(self, selector, within, text):
        """The control of that text inside what the selector finds holding `within`."""
        return self.find(CONTROL_WITHIN, selector, within, text,
                         what=f"{text!r} in {selector} with {within!r}")

    def element_command(self, element, command, body=None):
        """A WebDriver element command (click, value, ...) on a found element."""
        return on_fresh(lambda: self.driver.command(
            "POST", f"/element/{element[ELEMENT]}/{command}", body or {}), element)

    def press(self, element):
        """Clicks a found element as the pointer would. WebDriver aims at where
        the element was a moment before: when something loading above it
        pushes it down in between, the press lands beside it. A press the
        element never felt is made again, while it is still there to press."""
        for _ in range(3):
            self.script(LISTEN_FOR_PRESS, element)
            self.element_command(element, "click")
            if self._felt_press(element):
                return

    def _felt_press(self, element):
        try:
            return self.driver.script(PRESS_FELT, element)
        except WebDriverError as error:
            # Gone with what the press did (a re-render, another page).
            if error.args[0] in (STALE, "no such element", "javascript error"):
                return True
            raise

    def click(self, text):
        self.press(self.control(text))

    def click_css(self, selector):
        self.press(self.css(selector))

    def click_field(self, label):
        self.press(self.field(label))

    def click_within(self, selector, within, text):
        self.press(self.within(selector, within, text))

    def send_keys(self, element, text):
        """Types into a found element (for a file chooser, the file names)."""
        self.element_command(element, "value", {"text": text})

    def value(self, label):
        return self.script("return arguments[0].value", self.field(label))

    def type(self, label, text):
        """Types into the field of that label, from empty. `text` may be a
        function, asked once the field is there."""
        field = self.field(label)
        if callable(text):
            text = text()

        def fill():
            # Emptied and announced in one step, as a user's delete would: WebDriver's clear
            # fires no input event, so a render in between would put the page's text back.
            self.driver.script(
                "const e = arguments[0]; if (e.value !== '') { e.value = '';"
                " e.dispatchEvent(new Event('input', {bubbles: true})); }", field)
            self.driver.command("POST", f"/element/{field[ELEMENT]}/value", {"text": text})
        on_fresh(fill, field)
        wait_for(lambda: self.value(label) == text, what=f"{label!r} to hold what was typed")

    def set_value(self, label, value):
        """Sets a control's value as picking it would, and waits until it holds it."""
        self.script(SET_VALUE, self.field(label), value)
        wait_for(lambda: self.value(label) == value, what=f"{label!r} set to {value!r}")

    def choose(self, label, text):
        """Picks the option shown as `text` in the select of that label."""
        wait_for(lambda: self.script(CHOOSE, self.field(label), text),
                 what=f"{text!r} in {label!r}")

    def fits(self, case, name, size=SMALLEST):
        """At the window's smallest size nothing is wider than the window and
        every control is named; then the window goes back to its usual size."""
        self.driver.command("POST", "/window/rect", size)
        wait_for(lambda: self.script("return innerWidth") <= size["width"],
                 what="the window at its smaller size")
        overflow = self.script("return document.documentElement.scrollWidth - innerWidth")
        case.assertLessEqual(overflow, 0, name)
        case.assertEqual(self.script(UNNAMED), [], name)
        self.shoot(f"{name}-small")
        self.driver.command("POST", "/window/rect", USUAL)
        wait_for(lambda: self.script("return innerWidth") > size["width"],
                 what="the window at its usual size")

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

    def wait_text(self, text):
        return wait_for(lambda: text in self.text(),
                        what=lambda: f"{text!r} on {self.path()}: {self.text()[:400]!r}")

    def wait_path(self, path):
        return wait_for(lambda: self.path() == path,
                        what=lambda: f"the path {path} (now {self.path()}; alert {self.alert()!r}; "
                             f"page: {self.text()[:300]!r})")

    def alert(self):
        return self.script(
            "const a = [...document.querySelectorAll('[role=alert]')]"
            ".map((e) => e.textContent.trim()).filter(Boolean); return a.join(' | ');")

    def wait_alert(self, sentence):
        return wait_for(lambda: sentence in self.alert(),
                        what=lambda: f"the alert {sentence!r} (shown: {self.alert()!r}; "
                             f"page: {self.text()[:300]!r})")

    def sign_in(self, email, password, code):
        """Signs in from the first page with the password and an authenticator
        code, and waits for the vault. `code` may be a function giving the code
        (an authenticator's next_code), asked only once the page wants it."""
        self.wait_text("Create a vault")
        self.send_sign_in(email, password, code)
        self.wait_path("/vault")

    def send_sign_in(self, email, password, code):
        """Fills in and sends the sign-in page, the code step included."""
        self.type("Email", email)
        self.type("Password", password)
        self.click("Sign in")
        # A code given as a function is taken as it is typed: the password's key
        # derivation before may outlast a code on a busy machine.
        self.type("Code from your authenticator app", code)
        self.click("Continue")

    def make_kit(self, holders=("Ann Smith", "Bo Jones", "Cy Lee")):
        """Runs the emergency kit wizard from its first step to its end; the
        parts' PDFs are saved on the way."""
        self.make_kit_parts(holders)
        # The parts are saved one after the other; all of them before going on.
        downloads = self.sandbox.home / "Downloads"
        wait_for(lambda: len(list(downloads.glob("*.pdf"))) >= len(holders),
                 what="the kit's PDFs in the Downloads folder")
        self.finish_kit(holders)

    def make_kit_parts(self, holders):
        """The kit wizard from its first step to the print step."""
        self.wait_text("If you can't open your vault, who can?")
        self.click("Next")
        self.wait_text("Who will hold the parts?")
        for x, holder in enumerate(holders, start=1):
            self.type(f"Who holds part {x}", holder)
        self.click("Make the kit")
        self.wait_text("Print your emergency kit")

    def finish_kit(self, holders):
        """The kit wizard from the print step to its end."""
        self.click("I have printed it")
        self.wait_text("Check each part is safe")
        for x, holder in enumerate(holders, start=1):
            self.click_field(f"Part {x} is printed and will go to {holder}")
        self.click("Finish")

    def start_sign_up(self, email, password):
        """From the first page through the sign-up's account step."""
        self.wait_text("New here?")
        self.click("Create a vault")
        self.wait_path("/signup")
        self.shoot("signup-account")
        self.type("Email", email)
        self.type("Password (at least 10 characters)", password)
        self.type("Password again", password)
        self.click("Create my vault")

    def drag(self, source, target):
        """The page's own drag and drop, as the pointer would run it: one
        transfer object carried from the source's drag start to the target's drop."""
        self.script(DRAG, source, target)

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

    # The vault page.

    def menu(self, name, entry):
        """Picks an entry of a vault's (or list's) menu."""
        self.click_css(f"[aria-label='{name} menu']")
        self.click_within("[role=menu]", entry, entry)

    def all_vaults(self):
        """Back to the vaults' tiles; "All vaults" is the first entry of the unit
        switcher's menu."""
        if self.has_control("Vaults ▾"):
            self.click("Vaults ▾")
            self.click_within("[role=menu]", "All vaults", "All vaults")
        self.wait_text("Search vaults")

    def new_vault(self, name):
        self.all_vaults()
        self.click("New vault")
        self.type("Name, e.g. “Business” or “Family”", name)
        self.click("Create")
        self.wait_text("New list or folder")

    def vault_tile(self, name):
        return self.find(VAULT_TILE, name, what=f"the {name} tile")

    def new_list(self, name):
        """Adds a list to the open vault and waits for it to open."""
        self.click("New list or folder")
        self.type("New list name", name)
        self.click("Add")
        wait_for(lambda: self.script(
            "return document.querySelector('.crumbs [aria-current=location]')?.textContent")
            == name and self.has_control("Add item"), what=f"the list {name} open")


def app_with_account(case, name, password, enrol=False, **options):
    """A sandbox, a service, an account of its own phone and the app, not
    signed in: case.sandbox, .service, .account and .app, closed with the test."""
    start_service(case)
    case.account = new_account(case, case.service, name, password, enrol=enrol)
    case.app = open_app(case, case.service, case.sandbox, **options)
    return case.app


def open_app(case, service, sandbox=None, **options):
    """A copy of the app for the test (or, from setUpClass, its class) on a
    sandbox of its own unless one is given, closed with it."""
    if sandbox is None:
        sandbox = Sandbox()
        cleanup(case, sandbox.close)
    app = AppPages(sandbox, service, **options)
    cleanup(case, app.close)
    return app


def signed_in_app(case, name, password, **options):
    """What most journeys start from: a sandbox, a service, an enrolled account
    and the app signed in to it at the vaults (see start_with_account); the app
    is case.app. Answers the account."""
    account = start_with_account(case, name, password)
    case.app = open_app(case, case.service, case.sandbox, **options)
    case.app.sign_in(case.email, password, account.authenticator.next_code)
    case.app.wait_text("Search vaults")
    return account
