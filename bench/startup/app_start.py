"""One start of the app under WebKitWebDriver, in its own sandbox (display,
session bus, home folder)."""

import os
import sys
import time

import processes
from harness import EXECUTABLE, Sandbox, WebDriver, wait_for
from start import PAGES, TIMING_PROBE, Start

# The sandbox launcher of WebKit's helper processes: a wrapper around each, not
# part of the browser engine's own footprint.
WRAPPERS = frozenset({"bwrap"})


class TimedWebDriver(WebDriver):
    """Notes the time just before the new-session request, which makes the
    driver exec the app."""

    def _call(self, method, path, body=None):
        if (method, path) == ("POST", "/session"):
            self.requested_at = time.time()
            self.requested_boot = time.clock_gettime(time.CLOCK_BOOTTIME)
        return super()._call(method, path, body)


SIGN_IN_SHOWN = "return document.querySelector('input[type=password]') !== null"


def measure(settle, service_origin):
    started = []
    try:
        with Sandbox() as sandbox:
            driver = None
            try:
                driver = TimedWebDriver(sandbox, args=(f"--service-origin={service_origin}",))
                return _measure(sandbox, driver, settle)
            finally:
                started = _ours(sandbox)
                if driver:
                    driver.close()
    finally:
        stragglers = processes.end(started)
        if stragglers:
            print(f"ended {len(stragglers)} leftover process(es) of the app", file=sys.stderr)


def _measure(sandbox, driver, settle):
    answered_at = time.time()
    # The App asks the service who is in and then draws the sign-in page:
    # polled from here, so the figure is late by at most one round trip.
    driver.switch_to(driver.handles()[0])
    wait_for(lambda: driver.script(SIGN_IN_SHOWN), timeout=30, interval=0.005,
             what="the sign-in page")
    sign_in_at = time.time()
    app = wait_for(lambda: _app_below(driver.process.pid), timeout=10, what="the app's process")
    # Creation time has clock-tick precision: take the middle of the tick.
    spawn_delay = (processes.started_at(app) + 0.5 / processes.CLOCK_TICKS
                   - driver.requested_boot)
    time.sleep(max(0.0, driver.requested_at + settle - time.time()))
    tree = processes.descendants(app)
    sampled_at = time.time()
    memory = processes.memory(tree)
    services = set(_bus_clients(sandbox)) - set(_launched(sandbox))
    pages = {page: _timing(driver, page) for page in PAGES}
    main = pages[PAGES[0]]
    return Start(
        exec_at=driver.requested_at + spawn_delay, pages=pages, memory=memory,
        sampled_at=sampled_at, not_counted=WRAPPERS, extra={
            "spawn_delay_ms": spawn_delay * 1000,
            "sign_in_ms": (sign_in_at - driver.requested_at - spawn_delay) * 1000,
            "session_ms": (answered_at - driver.requested_at) * 1000,
            "request_to_load_ms": main["origin"] + main["load"] - driver.requested_at * 1000,
            "services": sorted({processes.label(pid) for pid in services})})


def _launched(sandbox):
    """The driver and everything it started, found by the sandbox's own runtime folder."""
    return processes.with_environment(f"XDG_RUNTIME_DIR={sandbox.runtime}")


def _bus_clients(sandbox):
    """Processes on the sandbox's session bus, including services it activated
    (the accessibility bus), which leave the process tree."""
    return processes.with_environment(f"DBUS_SESSION_BUS_ADDRESS={sandbox.bus.address}")


def _ours(sandbox):
    roots = {*_launched(sandbox), *_bus_clients(sandbox)} - {os.getpid()}
    pids = {pid for root in roots for pid in processes.descendants(root)}
    return [processes.identity(pid) for pid in pids]


def _app_below(driver_pid):
    for pid in processes.descendants(driver_pid):
        args = processes.command_line(pid)
        if args and args[0] == str(EXECUTABLE):
            return pid
    return None


def _timing(driver, page):
    driver.switch_to_page(page)
    return wait_for(lambda: _loaded(driver.script(TIMING_PROBE)), timeout=30,
                    what=f"{page} to load")


def _loaded(timing):
    return timing if timing["load"] is not None else None
