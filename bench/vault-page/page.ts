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

const rows = () => document.querySelectorAll('.item-list li').length;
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

/** The list's fetch and decryption as the page runs them, without the page. */
async function fetchAndDecrypt(folder: FolderKey): Promise<{ ms: number; items: number }> {
  const host = globalThis.__tessalockHost;
  const http = host
    ? createHttp({ base: host.origin, fetch: host.fetch })
    : createHttp({ base: location.origin });
  const opened = {
    id: folder.id,
    key: await b64uDecode(folder.key),
    keyVersion: folder.keyVersion,
  } as Parameters<typeof listItems>[1];
  const start = performance.now();
  const { items } = await listItems(http, opened);
  return { ms: performance.now() - start, items: items.length };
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

/** Scrolls from the first row to the last, half a screen per frame; the time between frames. */
async function scrollAll(): Promise<ScrollResult> {
  const box = scroller();
  box.scrollTop = 0;
  await frame();
  const step = Math.max(100, Math.round(box.clientHeight / 2));
  const frames: number[] = [];
  let last = await frame();
  while (box.scrollTop + box.clientHeight < box.scrollHeight - 1) {
    box.scrollTop += step;
    const now = await frame();
    frames.push(now - last);
    last = now;
  }
  return { frames, height: box.scrollHeight };
}

interface ScrollResult {
  frames: number[];
  height: number;
}

// The scroll outlasts a driver's wait for one script: it starts, and its result is asked for.
let scrolled: Promise<ScrollResult> | undefined;
let scrollOutcome: ScrollResult | { error: string } | undefined;

async function startScroll(): Promise<void> {
  scrollOutcome = undefined;
  scrolled = scrollAll();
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

/** Clicks an item's row and waits for its view, until the next frame is drawn. */
async function select(title: string): Promise<number> {
  const row = await until(
    () =>
      [...document.querySelectorAll<HTMLButtonElement>('.item-list li button')].find(
        (button) => button.querySelector('strong')?.textContent === title,
      ),
    `the row ${title}`,
  );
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
  openList,
  fetchAndDecrypt,
  startScroll,
  scrollResult,
  select,
};
