import { useCallback, useEffect, useRef, useState } from 'preact/hooks';

/**
 * The abort handle of the phone request that runs, and what to show of it.
 * Leaving the page aborts it.
 */
export function usePhoneWait<T>() {
  const [pending, setPending] = useState<T | null>(null);
  const controller = useRef<AbortController | null>(null);

  useEffect(() => () => controller.current?.abort(), []);

  /** A new abort handle for a request that is now waiting. */
  const begin = useCallback((request: T): AbortSignal => {
    controller.current?.abort();
    controller.current = new AbortController();
    setPending(() => request);
    return controller.current.signal;
  }, []);

  const end = useCallback(() => {
    controller.current = null;
    setPending(null);
  }, []);

  const cancel = useCallback(() => controller.current?.abort(), []);

  return { pending, begin, end, cancel };
}
