/** How a timed copy ended. */
export type CopyOutcome = 'cleared' | 'changed' | 'kept';

/** The clipboard of the page, as far as a copy needs it. */
export interface PageClipboard {
  writeText(text: string): Promise<void>;
  readText?: () => Promise<string>;
}

/** The desktop program's clipboard: a concealed write that the program itself clears after the delay. */
export interface HostClipboard {
  copy(text: string, clearAfterMs: number): Promise<void>;
}

export interface CopyOptions {
  /** Used when present; the page's clipboard otherwise. */
  host?: HostClipboard;
  clipboard?: PageClipboard;
  setTimer?: (run: () => void, ms: number) => unknown;
  clearTimer?: (timer: unknown) => void;
}

export interface CopyResult {
  /** The delay that applies, in seconds. */
  seconds: number;
  done: Promise<CopyOutcome>;
}

/** The policy's clearing delay when it sets none. */
export const defaultClearSeconds = 30;
/** The desktop program clears after 1 s at the earliest and 2 minutes at the latest. */
const hostBounds = { min: 1, max: 120 };

let pending: { timer: unknown; clearTimer: (timer: unknown) => void; settle: () => void } | null =
  null;

function pageClipboard(): PageClipboard | undefined {
  const clipboard = globalThis.navigator?.clipboard as PageClipboard | undefined;
  return clipboard && typeof clipboard.writeText === 'function' ? clipboard : undefined;
}

/**
 * Writes `text` and clears it again after `seconds`, unless something else was
 * copied meanwhile. A clear still waiting from an earlier copy is given up and
 * that copy ends "changed". Fails with the code "no_clipboard" when there is
 * nothing to write to; a refused write fails as it was refused.
 */
export async function copyWithClear(
  text: string,
  seconds: number,
  {
    host,
    clipboard = host ? undefined : pageClipboard(),
    setTimer = (run, ms) => setTimeout(run, ms),
    clearTimer = (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
  }: CopyOptions = {},
): Promise<CopyResult> {
  if (!host && !clipboard) throw Object.assign(new Error('no clipboard'), { code: 'no_clipboard' });
  const applied = host
    ? Math.min(hostBounds.max, Math.max(hostBounds.min, Math.round(seconds)))
    : seconds;
  if (host) await host.copy(text, applied * 1000);
  else await clipboard!.writeText(text);

  if (pending) {
    pending.clearTimer(pending.timer);
    pending.settle();
  }
  let settle!: (outcome: CopyOutcome) => void;
  const done = new Promise<CopyOutcome>((resolve) => (settle = resolve));
  const mine = {
    timer: undefined as unknown,
    clearTimer,
    settle: () => settle('changed'),
  };
  mine.timer = setTimer(() => {
    if (pending === mine) pending = null;
    if (host) {
      // The program checked and cleared it itself.
      settle('cleared');
      return;
    }
    void clearPage(clipboard!, text).then(settle);
  }, applied * 1000);
  pending = mine;
  return { seconds: applied, done };
}

async function clearPage(clipboard: PageClipboard, text: string): Promise<CopyOutcome> {
  if (typeof clipboard.readText !== 'function') return 'kept';
  try {
    if ((await clipboard.readText()) !== text) return 'changed';
    await clipboard.writeText('');
    return 'cleared';
  } catch {
    return 'kept';
  }
}
