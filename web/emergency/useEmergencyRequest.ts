import { useCallback, useEffect, useState } from 'preact/hooks';
import type { ServiceClient } from '../core/api';
import { getEmergencyRequest, type EmergencyRequest } from '../core/emergency';
import { loadFailureSentence, REFRESH_MS } from './requestView';

export interface RequestLoad {
  /** The last request shown; kept when a later refresh fails. */
  request: EmergencyRequest | null;
  /** Why the request could not be shown; only while none has been. */
  failure: string | null;
  refresh(): void;
  /** Shows an answer the page got another way (adding a part). */
  show(request: EmergencyRequest): void;
}

/**
 * The request of a page: loaded at once and again every 30 s while the page is
 * open. The latest answer replaces what is shown; the timer ends with the page.
 */
export function useEmergencyRequest(http: ServiceClient, code: string): RequestLoad {
  const [request, setRequest] = useState<EmergencyRequest | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [round, setRound] = useState(0);

  useEffect(() => {
    setRequest(null);
    setFailure(null);
  }, [code]);

  useEffect(() => {
    let open = true;
    getEmergencyRequest(http, code).then(
      (answer) => {
        if (!open) return;
        setRequest(answer);
        setFailure(null);
      },
      (reason: unknown) => {
        if (open) setFailure(loadFailureSentence(reason));
      },
    );
    const timer = setTimeout(() => setRound((n) => n + 1), REFRESH_MS);
    return () => {
      open = false;
      clearTimeout(timer);
    };
  }, [http, code, round]);

  const refresh = useCallback(() => setRound((n) => n + 1), []);
  return { request, failure: request ? null : failure, refresh, show: setRequest };
}
