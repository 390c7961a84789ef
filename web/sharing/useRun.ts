import { useCallback, useRef, useState } from 'preact/hooks';
import { useApp, type AppContextValue } from '../pageKit/AppContext';
import { errorMessage } from '../core/errors';

export interface RunOptions {
  /** Reloads the caller's keys after a failure that says they went stale. */
  onStale?: () => Promise<unknown>;
  /** The code whose sentence follows a stale reload; the service may also answer with it. */
  staleCode?: string;
}

export interface PanelRun {
  app: AppContextValue;
  problem: string | null;
  busy: boolean;
  /** Runs one action at a time; answers its result, or undefined when it failed. */
  run<T>(action: () => Promise<T>): Promise<T | undefined>;
}

const codeOf = (failure: unknown): unknown => (failure as { code?: unknown } | null)?.code;

/**
 * The busy state and problem line of a sharing panel. A failure that says the
 * keys moved on (the generic "stale_key" or the panel's own stale code) first
 * reloads them through `onStale`, so that trying again can work.
 */
export function useRun({ onStale, staleCode = 'stale_key' }: RunOptions = {}): PanelRun {
  const app = useApp();
  const [problem, setProblem] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const running = useRef(false);
  const latest = useRef({ onStale, staleCode, app });
  latest.current = { onStale, staleCode, app };

  const run = useCallback(async <T>(action: () => Promise<T>): Promise<T | undefined> => {
    if (running.current) return undefined;
    running.current = true;
    setProblem(null);
    setBusy(true);
    try {
      return await action();
    } catch (failure) {
      const { onStale: reload, staleCode: stale, app: context } = latest.current;
      const code = codeOf(failure);
      if ((code === 'stale_key' || code === stale) && reload) {
        try {
          await reload();
          setProblem(errorMessage({ code: stale }, context));
        } catch (reloadFailure) {
          setProblem(errorMessage(reloadFailure, context));
        }
      } else {
        setProblem(errorMessage(failure, context));
      }
      return undefined;
    } finally {
      running.current = false;
      setBusy(false);
    }
  }, []);

  return { app, problem, busy, run };
}
