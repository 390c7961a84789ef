import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { errorMessage, type ErrorContext } from '../core/errors';
import { passkeyErrorMessage } from '../core/passkeys';

/** A failure whose message is already the sentence to show. */
export class Problem extends Error {
  override readonly name = 'Problem';
}

const textCode = (failure: unknown): boolean =>
  typeof failure === 'object' &&
  failure !== null &&
  typeof (failure as { code?: unknown }).code === 'string';

/**
 * The sentence for a failure. Service and cryptographic failures carry a text
 * code and go through the error table; what the browser's passkey prompt
 * raises (known by its name, without a text code) gets the passkey sentences.
 */
export function failureSentence(failure: unknown, context?: ErrorContext): string {
  if (failure instanceof Problem) return failure.message;
  if (textCode(failure)) return errorMessage(failure, context);
  if (failure instanceof Error || failure instanceof DOMException)
    return passkeyErrorMessage(failure);
  return errorMessage(failure, context);
}

/** Said when an action is started while another one of the same page still runs. */
export const STILL_RUNNING = 'Wait a moment: the last action is still running. Then try again.';

export interface Runner {
  busy: boolean;
  /** The sentence of the last failure, shown above the form; null when there is none. */
  problem: string | null;
  setProblem(problem: string | null): void;
  /**
   * Runs one action at a time: clears the problem, sets busy, runs, shows a
   * failure's sentence, clears busy. Answers the action's result, or
   * undefined when it failed or another action was running (which it says).
   */
  run<T>(action: () => Promise<T>): Promise<T | undefined>;
}

/** The busy state and problem line of a page; every action of the page goes through `run`. */
export function useRunner(context?: ErrorContext): Runner {
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const running = useRef(false);
  const mounted = useRef(true);
  const contextRef = useRef(context);
  contextRef.current = context;
  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );

  const run = useCallback(async <T>(action: () => Promise<T>): Promise<T | undefined> => {
    if (running.current) {
      if (mounted.current) setProblem(STILL_RUNNING);
      return undefined;
    }
    running.current = true;
    setProblem(null);
    setBusy(true);
    try {
      return await action();
    } catch (failure) {
      const sentence = failureSentence(failure, contextRef.current);
      if (mounted.current) setProblem(sentence);
      return undefined;
    } finally {
      running.current = false;
      if (mounted.current) setBusy(false);
    }
  }, []);

  return { busy, problem, setProblem, run };
}

/**
 * Clears the problem line once synchronisation goes through again after it
 * failed: a failure shown meanwhile has been overtaken by the synchronisation
 * that went through.
 */
export function useClearedOnRecovery(runner: Runner, syncFailing: boolean): void {
  const wasFailing = useRef(syncFailing);
  useEffect(() => {
    if (wasFailing.current && !syncFailing) runner.setProblem(null);
    wasFailing.current = syncFailing;
  }, [syncFailing]);
}
