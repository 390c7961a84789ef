import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { fetchMe, signOutSession, type AccountInfo, type Session } from '../core/account';
import { hostOrigin, type CookieClient } from '../core/api';
import { formatLongDate } from '../core/dates';
import { EXPIRED_SENTENCE, errorMessage } from '../core/errors';
import { sealRecoveryForNewAdmins } from '../core/recovery';
import { browserDeps } from '../device/deviceRuntime';
import { useDeviceRuntime } from '../device/useDeviceRuntime';
import { loadBusiness, type LoadedBusiness } from '../organisations/loadBusiness';
import { sealPendingGrants } from '../organisations/sealPendingGrants';
import { useBusiness } from '../organisations/useBusiness';
import type { AppContextValue, HealthResult } from './AppContext';
import { navigate } from './router';

/** Who is in, as the root holds it. */
export interface RootState {
  session: Session | null;
  /** undefined: not yet known; null: nobody is signed in. */
  accountInfo: AccountInfo | null | undefined;
  notice: string | null;
  loadError: string | null;
}

export const deletionNotice = (dueAt: number | string) =>
  `Your account will be deleted on ${formatLongDate(dueAt)}. Sign in before then to keep it.`;

/**
 * The root's state and the operations every page shares. The account is
 * fetched once at the start; `retry` fetches it again after a failure.
 */
export function useRoot(http: CookieClient) {
  const [session, setSessionState] = useState<Session | null>(null);
  const [accountInfo, setAccountInfo] = useState<AccountInfo | null | undefined>(undefined);
  const [notice, setNotice] = useState<string | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [health, setHealthState] = useState<HealthResult | null>(null);
  // The current session for continuations that finish after a render.
  const current = useRef<Session | null>(null);

  const changeSession = useCallback((next: Session | null) => {
    current.current = next;
    setSessionState(next);
    setHealthState(null);
  }, []);

  const load = useCallback(async () => {
    setLoadError(null);
    try {
      setAccountInfo(await fetchMe(http));
    } catch (failure) {
      setLoadError(errorMessage(failure));
    }
  }, [http]);

  useEffect(() => {
    void load();
  }, [load]);

  const operations = useMemo(() => {
    const setSession = (next: Session) => {
      changeSession(next);
      setAccountInfo(next.me);
      setNotice(null);
      fetchMe(http).then(
        (info) => {
          // The fuller description also serves the unlock page after an early lock;
          // a refresh that returns after a sign-out, or for another account, is dropped.
          if (info) setAccountInfo((shown) => (shown && shown.id === info.id ? info : shown));
        },
        () => {},
      );
    };
    const endAccount = (sentence: string | null) => {
      changeSession(null);
      setAccountInfo(null);
      setNotice(sentence);
    };
    return {
      setSession,
      lockAll: () => changeSession(null),
      signOut: async () => {
        await signOutSession(http).catch(() => {});
        endAccount(null);
        navigate('/login', { replace: true });
      },
      expired: () => endAccount(EXPIRED_SENTENCE),
      deleted: (dueAt: number | string) => {
        // The service signed out every other device; this browser ends its own session.
        void signOutSession(http).catch(() => {});
        endAccount(deletionNotice(dueAt));
        navigate('/login', { replace: true });
      },
    };
  }, [http, changeSession]);

  // Bound to the session of this render: a check that began under another
  // session, or before a lock, finds its result dropped.
  const setHealth = useCallback(
    (value: HealthResult | null) => {
      if (current.current === session) setHealthState(value);
    },
    [session],
  );

  // Nothing runs for an account whose deletion is pending or that is suspended.
  const running =
    session && !accountInfo?.deletionDueAt && !accountInfo?.suspended ? session : null;
  const runtime = useDeviceRuntime(running, {
    onLockAll: operations.lockAll,
    deps: () => browserDeps(http, hostOrigin()),
  });
  const business = useBusiness(
    running,
    runtime.passwords,
    runtime.policyTick,
    (opened) => loadBusiness(http, opened),
    // Once loaded: what joined later gets its keys (group folders, and the
    // recovery key for new administrators).
    (state, client) =>
      Promise.all([
        sealPendingGrants(http, state as LoadedBusiness, client),
        running?.me.role === 'admin'
          ? sealRecoveryForNewAdmins(http, running, state as LoadedBusiness).catch(() => 0)
          : 0,
      ]),
  );

  const context: AppContextValue = {
    ...runtime,
    ...business,
    ...operations,
    http,
    session,
    health,
    setHealth,
  };

  const state: RootState = { session, accountInfo, notice, loadError };
  return {
    state,
    context,
    retry: load,
    /** The deletion page kept the account: it hands back the new description. */
    setAccountInfo,
  };
}
