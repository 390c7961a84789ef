// The page side of the vault page benchmark, the same script in both engines:
// it drives the signed-in vault page by its controls and times what a user
// waits for, and times the list's fetch and decryption on their own.
import { createHttp } from '../../web/core/api';
import { b64uDecode } from '../../web/core/crypto';
import { listItems } from '../../web/core/operations';

export interface ListAt {
  vault: string;
  list: string;
  rows: number;
}

export interface FolderKey {
  id: string;
  key: string;
  keyVersion: number;
}

const frame = () => new Promise<number>((resolve) => requestAnimationFrame(resolve));
const pause = () => new Promise((resolve) => setTimeout(resolve, 1));

async function until<T>(check: () => T | null | undefined | false, what: string): Promise<T> {
  // Within the drivers' own time limits, so that the failure comes back.
  const deadline = performance.now() + 50_000;
  for (;;) {
    const value = check();
    if (value) return value;
    if (performance.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await pause();
  }
}

const rowElements = () => document.querySelectorAll<HTMLElement>('.item-list li');

/** The rows the list holds: as its rows tell screen readers, or (drawing all of them) as drawn. */
function rows(): number {
  const drawn = rowElements();
  const first = drawn[0];
  if (!first) return 0;
  const size = first.getAttribute('aria-setsize');
  return size === null ? drawn.length : Number(size);
}

/** A drawn row's place in the list, counted from 0. */
const placeOf = (row: Element, all: NodeListOf<Element>) =>
  Number(row.getAttribute('aria-posinset') ?? [...all].indexOf(row) + 1) - 1;

// The titles in the order the list shows them, as the page reads them.
let order: string[] = [];
const folderTile = (name: string) =>
  [...document.querySelectorAll<HTMLButtonElement>('.folder-tile')].find(
    (tile) => tile.title === name,
  );

/** Goes to the vault's top, where its lists are tiles. */
async function toVaultTop({ vault, list }: ListAt): Promise<void> {
  if (folderTile(list)) return;
  const crumb = [...document.querySelectorAll<HTMLButtonElement>('.crumbs button')].find(
    (button) => button.textContent === vault,
  );
  if (crumb) crumb.click();
  else {
    const tile = await until(
      () =>
        [...document.querySelectorAll<HTMLButtonElement>('.vault-tile')].find(
          (one) => one.querySelector('span')?.textContent === vault,
        ),
      `the vault ${vault}`,
    );
    tile.click();
  }
  await until(() => folderTile(list), `the list ${list}`);
}

/** Clicks the list and waits for its rows: when they are in the page, and when the next frame is drawn. */
async function openList(at: ListAt): Promise<{ inPage: number; painted: number }> {
  await toVaultTop(at);
  await frame();
  const start = performance.now();
  folderTile(at.list)!.click();
  await until(() => rows() >= at.rows, `${at.rows} rows`);
  const inPage = performance.now() - start;
  await frame();
  await frame();
  return { inPage, painted: performance.now() - start };
}

/** The page's client of the service, through the shell where there is one. */
function pageHttp() {
  const host = globalThis.__tessalockHost;
  return host
    ? createHttp({ base: host.origin, fetch: host.fetch })
    : createHttp({ base: location.origin });
}

/** The list's answer alone, fetched and parsed: from here on, opening the list is the page's work. */
async function fetchAnswer(folder: FolderKey): Promise<{ ms: number }> {
  const http = pageHttp();
  const start = performance.now();
  await http.get(`/api/folders/${folder.id}/items`);
  return { ms: performance.now() - start };
}

/** The list's fetch and decryption as the page runs them, without the page. */
async function fetchAndDecrypt(folder: FolderKey): Promise<{ ms: number; items: number }> {
  const http = pageHttp();
  const opened = {
    id: folder.id,
    key: await b64uDecode(folder.key),
    keyVersion: folder.keyVersion,
  } as Parameters<typeof listItems>[1];
  const start = performance.now();
  const { items } = await listItems(http, opened);
  const ms = performance.now() - start;
  order = items.filter((item) => item.value.type !== 'checklist').map((item) => item.value.title);
  return { ms, items: items.length };
}

/** What scrolls the rows: the list itself when it has its own scroll bar, else the document. */
function scroller(): Element {
  let element: Element | null = document.querySelector('.item-list li');
  while (element && element !== document.documentElement) {
    const style = getComputedStyle(element);
    if (/(auto|scroll)/.test(style.overflowY) && element.scrollHeight > element.clientHeight + 1)
      return element;
    element = element.parentElement;
  }
  return document.scrollingElement ?? document.documentElement;
}

/** Scrolls from the first row towards the last, half a screen per frame, for at most `frames` frames. */
async function scrollAll(most: number): Promise<ScrollResult> {
  const box = scroller();
  box.scrollTop = 0;
  await frame();
  const step = Math.max(100, Math.round(box.clientHeight / 2));
  const frames: number[] = [];
  let last = await frame();
  while (box.scrollTop + box.clientHeight < box.scrollHeight - 1 && frames.length < most) {
    box.scrollTop += step;
    const now = await frame();
    frames.push(now - last);
    last = now;
  }
  return { frames, height: box.scrollTop };
}

interface ScrollResult {
  frames: number[];
  height: number;
}

// The scroll outlasts a driver's wait for one script: it starts, and its result is asked for.
let scrolled: Promise<ScrollResult> | undefined;
let scrollOutcome: ScrollResult | { error: string } | undefined;

async function startScroll(most: number): Promise<void> {
  scrollOutcome = undefined;
  scrolled = scrollAll(most);
  scrolled.then(
    (result) => (scrollOutcome = result),
    (error: unknown) => (scrollOutcome = { error: String(error) }),
  );
}

/** The scroll's frames once it has ended, else nothing. */
async function scrollResult(): Promise<ScrollResult | null> {
  if (!scrollOutcome) return null;
  if ('error' in scrollOutcome) throw new Error(scrollOutcome.error);
  return scrollOutcome;
}

const rowTitled = (title: string) =>
  [...document.querySelectorAll<HTMLButtonElement>('.item-list li button')].find(
    (button) => button.querySelector('strong')?.textContent === title,
  );

/**
 * Scrolls as a user would until the row is drawn: to where it should be by the
 * rows' average height, then on by what the drawn rows say is left.
 */
async function reveal(title: string): Promise<HTMLButtonElement> {
  const wanted = order.indexOf(title);
  if (wanted < 0) throw new Error(`${title} is not in the list`);
  const box = scroller();
  for (let step = 0; step < 50; step++) {
    const found = rowTitled(title);
    if (found) return found;
    const all = rowElements();
    const list = document.querySelector('.item-list .item-rows') ?? all[0]!.parentElement!;
    const average = list.getBoundingClientRect().height / Math.max(rows(), 1);
    const middle = all[Math.floor(all.length / 2)]!;
    box.scrollTop += (wanted - placeOf(middle, all)) * average;
    await frame();
    await frame();
  }
  throw new Error(`could not scroll to ${title}`);
}

/** Clicks an item's row and waits for its view, until the next frame is drawn. */
async function select(title: string): Promise<number> {
  const row = await reveal(title);
  row.scrollIntoView({ block: 'center' });
  await frame();
  await frame();
  const start = performance.now();
  row.click();
  await until(
    () => document.querySelector('.item-view h2')?.textContent?.endsWith(title),
    `the view of ${title}`,
  );
  await frame();
  await frame();
  return performance.now() - start;
}

(globalThis as { vaultPageBench?: unknown }).vaultPageBench = {
  toVaultTop,
  openList,
  fetchAnswer,
  fetchAndDecrypt,
  startScroll,
  scrollResult,
  select,
};
