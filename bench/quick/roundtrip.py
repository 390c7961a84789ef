"""The round trip of a list answer with 10,000 entries from the main window to
the quick window in the real app: the quick page asks, the main page answers
through the shell's events, and the quick page times it."""

import statistics
import sys
from pathlib import Path

sys.path[:0] = [str(Path(__file__).resolve().parents[2] / p) for p in ("tests/e2e", "bench")]
from harness import Sandbox, WebDriver  # noqa: E402
from smoke import sized  # noqa: E402

SIZES = sized((10_000, 8), (50, 8))  # a whole list, and the entries the quick window asks for
RUNS = sized(30, 2)

ANSWERER = """
const [count] = arguments;
window.__benchItems = Array.from({length: count}, (_, i) => ({
  id: 'item-' + i, folderId: 'f', title: 'Bank ' + i, username: 'ann.' + i + '@example.org',
  uri: 'https://bank' + i + '.example.com/login', folder: 'Home', type: 'login'}));
if (window.__benchListening) return;
window.__benchListening = true;
window.__tessalockEvents.listen('bench-ask', ({payload}) => {
  const items = window.__benchItems;
  fetch('ipc://localhost/' + encodeURIComponent('core:event|emit_to'), {
    method: 'POST', headers: {'Content-Type': 'application/json'},
    body: JSON.stringify({target: 'quick', event: 'quick-answer',
      payload: {id: payload.id, r: {ok: true, value: {items}}}}),
  });
});
"""

ASK = """
const [id, done] = arguments;
const started = performance.now();
const handle = window.__tessalockEvents.listen('quick-answer', ({payload}) => {
  if (payload.id !== id) return;
  window.__tessalockEvents.unlisten('quick-answer', handle);
  done([performance.now() - started, payload.r.value.items.length]);
});
fetch('ipc://localhost/' + encodeURIComponent('core:event|emit_to'), {
  method: 'POST', headers: {'Content-Type': 'application/json'},
  body: JSON.stringify({target: 'main', event: 'bench-ask', payload: {id}}),
});
"""


def main():
    with Sandbox() as sandbox:
        driver = WebDriver(sandbox)
        try:
            main_page, quick_page = driver.handles()
            for size in SIZES:
                driver.switch_to(main_page)
                driver.script(ANSWERER, size)
                driver.switch_to(quick_page)
                times = []
                for run in range(RUNS):
                    took, count = driver.async_script(ASK, -1000 * size - run)
                    assert count == size
                    times.append(took)
                times.sort()
                p99 = times[min(len(times) - 1, int(0.99 * len(times)))]
                print(f"list answer of {size} entries, quick asks and main answers: median "
                      f"{statistics.median(times):.1f} ms, p99 {p99:.1f} ms over {RUNS} runs")
        finally:
            driver.close(sandbox)


if __name__ == "__main__":
    main()
