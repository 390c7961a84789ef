"""The figures of the runs: one line per run, then medians and how they were taken."""

import statistics
from collections import defaultdict

import chromium_start
import processes


def run_line(app, browser):
    return (f"app load {app.load_ms():.0f} ms (request to load {app.extra['request_to_load_ms']:.0f},"
            f" spawn delay {app.extra['spawn_delay_ms']:.0f}), PSS {app.pss_mib():.1f} MiB"
            f" in {len(app.counted())} processes"
            f" | chromium paint {fmt(browser.paint_ms())} ms, load {browser.load_ms():.0f} ms,"
            f" PSS {browser.pss_mib():.1f} MiB in {len(browser.counted())} processes")


def report(apps, browsers, settle):
    def medians(measure):
        return median(measure(start) for start in apps), median(measure(start) for start in browsers)

    print(f"\nmedians of {len(apps)} runs{'':20}{'app':>10}{'chromium':>10}{'app/chromium':>14}")
    for title, measure, digits in (
            ("exec -> main page navigation start, ms", lambda s: s.origin_ms(), 0),
            ("exec -> main page first paint, ms", lambda s: s.paint_ms(), 0),
            ("exec -> main page load event end, ms", lambda s: s.load_ms(), 0),
            ("PSS of the process tree, MiB", lambda s: s.pss_mib(), 1)):
        app, browser = medians(measure)
        print(f"{title:<46}{fmt(app, digits):>10}{fmt(browser, digits):>10}"
              f"{fmt(ratio(app, browser), 2):>14}")
    sign_in = median(start.extra["sign_in_ms"] for start in apps)
    print(f"{'exec -> sign-in page shown (app, polled), ms':<46}{fmt(sign_in):>10}")
    app_paint, browser_paint = medians(lambda s: s.paint_ms())
    if app_paint is None and browser_paint is not None:
        app_load = median(start.load_ms() for start in apps)
        print(f"{'app load event end / chromium first paint':<66}"
              f"{fmt(ratio(app_load, browser_paint), 2):>14}")
    print(notes(apps, browsers, settle, app_paint, browser_paint))
    for name, start in (("app", apps[-1]), ("chromium", browsers[-1])):
        print(f"\nlast run, {name} processes (PSS MiB):")
        for title, (count, kib) in breakdown(start).items():
            print(f"  {kib / 1024:8.1f}  {count} x {title}")


def notes(apps, browsers, settle, app_paint, browser_paint):
    def driver(key):
        return fmt(median(start.extra[key] for start in apps))

    paint = {
        (True, True): "Neither engine recorded a paint entry for the main page (a page that\n"
                      "draws nothing beyond its background gets none): compare the load event.",
        (True, False): "WebKit recorded no paint entry: the app's row is empty; compare the load\n"
                       "event (module scripts have run; the first paint follows within a frame).",
        (False, True): "Chromium recorded no paint entry: compare the load event.",
        (False, False): "",
    }[(app_paint is None, browser_paint is None)]
    late = sum(not start.loaded_before_sample() for start in [*apps, *browsers])
    return f"""
Timing: from the wall clock just before the exec to the main page's
performance.timeOrigin plus the event's time ('first-paint', else
'first-contentful-paint'; loadEventEnd). {paint}
- App: launched by WebKitWebDriver (with --automation). The clock starts just
  before the new-session request; the driver's spawn delay (request to the
  app's process creation, read from /proc at {1000 // processes.CLOCK_TICKS} ms precision, median
  {driver('spawn_delay_ms')} ms) is taken off. Request to load end: {driver('request_to_load_ms')} ms; the new-session
  answer came after {driver('session_ms')} ms. Runs on Xvfb with software rendering.
- Chromium: exec of {chromium_start.CHROMIUM} (Debian's launcher script)
  {' '.join(chromium_start.FLAGS)}
  --user-data-dir=<fresh temp> --remote-debugging-pipe <main page>. Headless
  takes one address, so the second page opens at once in a background tab
  over the DevTools pipe, as the app's second window loads hidden. Pages come
  from dist/ on a loopback HTTP server; timings are read after the memory sample.
Memory: PSS summed from /proc/<pid>/smaps_rollup {settle:g} s after the exec, with
both pages loaded{f' (except in {late} start(s), where a page finished later)' if late else ''}. PSS splits each shared page among
all processes mapping it machine-wide: other WebKit or Chromium processes
running meanwhile lower a run's figure.
- App: the app, WebKit's network and web processes and the D-Bus proxies of
  the web process sandbox. The bwrap wrappers are left out (median
  {fmt(median(start.left_out_mib() for start in apps), 1)} MiB for all of them), as are the accessibility services the
  toolkit starts on the session bus ({', '.join(apps[-1].extra['services']) or 'none'}).
- Chromium: the browser and all its helpers, crash handlers included; its
  renderers also serve the omnibox-popup pages headless Chromium opens itself."""


def breakdown(start):
    groups = defaultdict(lambda: [0, 0])
    for title, kib in start.memory.values():
        groups[title][0] += 1
        groups[title][1] += kib
    return dict(sorted(groups.items(), key=lambda item: -item[1][1]))


def fmt(value, digits=0):
    return "n/a" if value is None else f"{value:.{digits}f}"


def median(values):
    values = [value for value in values if value is not None]
    return statistics.median(values) if values else None


def ratio(a, b):
    return None if a is None or not b else a / b
