// The page side of the passwords screens benchmark, the same script in both
// engines: it types a search on the passwords screen a letter at a time and
// times each keystroke until the rows are painted, then watches the
// authenticator redraw its codes every second.

const frame = () => new Promise<number>((resolve) => requestAnimationFrame(resolve));
const pause = (ms = 1) => new Promise((resolve) => setTimeout(resolve, ms));

async function until<T>(check: () => T | null | undefined | false, what: string): Promise<T> {
  // Within the drivers' own time limits, so that the failure comes back.
  const deadline = performance.now() + 100_000;
  for (;;) {
    const value = check();
    if (value) return value;
    if (performance.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await pause();
  }
}

const shown = (element: Element) => element.getClientRects().length > 0;
const words = (text: string | null) => (text ?? '').replace(/\s+/g, ' ').trim();

function button(text: string | RegExp): HTMLButtonElement | undefined {
  return [...document.querySelectorAll<HTMLButtonElement>('button')].find(
    (one) =>
      shown(one) &&
      (typeof text === 'string'
        ? words(one.textContent) === text
        : text.test(words(one.textContent))),
  );
}

/** Moves within the App as a link would. */
function go(path: string): void {
  history.pushState({}, '', path);
  dispatchEvent(new PopStateEvent('popstate'));
}

/** Types into a field as a keystroke does: the value changes and the page hears "input". */
function typeInto(field: HTMLInputElement, value: string): void {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  setter.call(field, value);
  field.dispatchEvent(new Event('input', { bubbles: true }));
}

/** How many rows a windowed list holds (each drawn row tells), or 0 when none is drawn. */
const listed = (selector: string) =>
  Number(document.querySelector(selector)?.getAttribute('aria-setsize') ?? 0);
const passwordRows = () => listed('.item-rows li');

export interface SearchResult {
  /**
   * Per keystroke, in typing order: ms until the rows were painted, how many,
   * and of that time the script (the event and the render it causes, with
   * whatever layout the render asks for), and the script with the style and
   * layout of the page after it (the rest is the paint and the frame).
   */
  keys: { typed: string; ms: number; rows: number; script: number; layout: number }[];
}

/**
 * Opens /passwords and types `word` a letter at a time, `runs` times over,
 * clearing between runs. Each keystroke is timed from the input event until the
 * frame after the page updated has been drawn.
 */
async function search({ word, runs }: { word: string; runs: number }): Promise<SearchResult> {
  go('/passwords');
  const field = await until(
    () => document.querySelector<HTMLInputElement>('.passwords-search input'),
    'the passwords search field',
  );
  const keys: SearchResult['keys'] = [];
  for (let run = 0; run < runs; run++) {
    typeInto(field, '');
    await until(() => passwordRows() === 0, 'the list to empty');
    await frame();
    await frame();
    for (let length = 1; length <= word.length; length++) {
      const typed = word.slice(0, length);
      // A mark for traces (BENCH_TRACE): each keystroke's share of the timeline.
      performance.mark(`key ${typed}`);
      const start = performance.now();
      typeInto(field, typed);
      // The page renders in a microtask queued during the event, so one queued
      // after it runs after the render; the first frame lays out and paints it,
      // the second starts once that one is drawn.
      await Promise.resolve();
      const script = performance.now() - start;
      // The style and layout the frame would do, done now to tell them apart from the paint.
      void document.body.offsetHeight;
      const layout = performance.now() - start;
      await frame();
      await frame();
      const ms = performance.now() - start;
      keys.push({ typed, ms, rows: passwordRows(), script, layout });
      await pause(50);
    }
    const titles = [...document.querySelectorAll('.item-rows li .item-row-title')].map((title) =>
      words(title.textContent).toLowerCase(),
    );
    if (titles.length === 0 || !titles.every((title) => title.includes(word.toLowerCase())))
      throw new Error(`the rows shown for "${word}" do not all match it (${titles.length} rows)`);
  }
  typeInto(field, '');
  return { keys };
}

export interface RedrawResult {
  codes: number;
  /** How many of them were drawn. */
  drawn: number;
  /** Per tick of the clock: script (the tick and its render), and with style and layout. */
  script: number[];
  layout: number[];
  /** The longest stretch the main thread was busy while watching, probed every 10 ms. */
  longestTask: number;
}

// The screen's clock is a one-second interval; a wrapped interval times each
// tick from its start to the end of the render it causes (the render runs in a
// microtask queued during the tick, so one queued after the tick runs after it).
// Other one-second timers of the App are told apart by not touching the codes.
const ticks: { script: number; layout: number }[] = [];
const plainSetInterval = globalThis.setInterval.bind(globalThis);
let watching = false;
let codesChanged: MutationObserver | undefined;
(globalThis as { setInterval: unknown }).setInterval = (
  handler: TimerHandler,
  timeout?: number,
  ...rest: unknown[]
) => {
  if (typeof handler !== 'function' || timeout !== 1000)
    return plainSetInterval(handler, timeout, ...rest);
  return plainSetInterval(() => {
    if (!watching) return (handler as () => void)();
    codesChanged?.takeRecords();
    const start = performance.now();
    (handler as () => void)();
    void Promise.resolve().then(() => {
      const script = performance.now() - start;
      void document.body.offsetHeight;
      const layout = performance.now() - start;
      if (codesChanged?.takeRecords().length) ticks.push({ script, layout });
    });
  }, timeout);
};

/** Opens /authenticator, shows all its codes and watches `seconds` of redraws. */
async function redraw({
  codes,
  seconds,
}: {
  codes: number;
  seconds: number;
}): Promise<RedrawResult> {
  go('/authenticator');
  const all = await until(() => button(`All (${codes})`), `"All (${codes})" on the authenticator`);
  all.click();
  await until(() => listed('.codes-list .code-row') === codes, `${codes} codes listed`);
  await pause(1500);
  codesChanged = new MutationObserver(() => undefined);
  codesChanged.observe(document.querySelector('.codes-list')!, {
    subtree: true,
    childList: true,
    characterData: true,
    attributes: true,
  });
  codesChanged.takeRecords();
  ticks.length = 0;
  watching = true;
  let longestTask = 0;
  let last = performance.now();
  const end = last + seconds * 1000;
  while (performance.now() < end) {
    await pause(10);
    const now = performance.now();
    longestTask = Math.max(longestTask, now - last - 10);
    last = now;
  }
  watching = false;
  codesChanged.disconnect();
  if (ticks.length < seconds / 2) throw new Error(`only ${ticks.length} redraws in ${seconds} s`);
  return {
    codes: listed('.codes-list .code-row'),
    drawn: document.querySelectorAll('.codes-list .code-row').length,
    script: ticks.map((tick) => tick.script),
    layout: ticks.map((tick) => tick.layout),
    longestTask,
  };
}

(globalThis as { passwordsScreensBench?: unknown }).passwordsScreensBench = { search, redraw };
