import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { idleBusiness, type BusinessState, type BusinessValue } from '../pageKit/businessState';
import type { Session } from '../core/account';
import { errorMessage } from '../core/errors';
import { normalisePolicy, type Policy } from '../core/organisations';
import type { VaultClient } from '../core/vault';

const policyOf = (state: BusinessState | null): Policy => {
  const loaded = (state?.policy as { policy?: Policy } | undefined)?.policy;
  return loaded ?? idleBusiness.policy;
};

/**
 * The organisation state of the unlocked session: loaded when the session
 * changes and again after each policy notice. After the first load of a
 * session in an organisation, folders granted to groups are sealed for
 * members who joined later, with the vault client's folder keys; a failure
 * there changes nothing.
 */
export function useBusiness(
  session: Session | null,
  passwords: () => Promise<VaultClient>,
  policyTick: number,
  loadState: (session: Session) => Promise<BusinessState>,
  sealGrants: (state: BusinessState, client: VaultClient) => Promise<unknown> = async () => 0,
): BusinessValue {
  const [business, setState] = useState<BusinessState | null>(null);
  const [businessReady, setReady] = useState<BusinessState | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const current = useRef<Session | null>(session);
  current.current = session;
  const loader = useRef(loadState);
  loader.current = loadState;
  const later = useRef({ passwords, sealGrants });
  later.current = { passwords, sealGrants };

  // The policy as last set, ahead of the render that shows it, and the end of
  // the session's first load, which a copy right after signing in waits for.
  const shownPolicy = useRef<Policy>(policyOf(null));
  const firstLoad = useRef<{ session: Session; ended: Promise<void>; end(): void } | null>(null);
  const firstLoadOf = (opened: Session) => {
    if (firstLoad.current?.session !== opened) {
      let end!: () => void;
      const ended = new Promise<void>((resolve) => (end = resolve));
      firstLoad.current = { session: opened, ended, end };
    }
    return firstLoad.current;
  };
  const show = (state: BusinessState | null) => {
    shownPolicy.current = policyOf(state);
    setState(state);
  };

  // Loads overlap when a notice comes during one. An answer never replaces
  // the state of a load started after it, nor a state set since it started.
  const order = useRef({ started: 0, shown: 0 });
  const load = (opened: Session, first: boolean) => {
    const turn = ++order.current.started;
    loader.current(opened).then(
      (state) => {
        if (current.current !== opened) return;
        if (turn > order.current.shown) {
          order.current.shown = turn;
          setProblem(null);
          show(state);
        }
        if (first) {
          firstLoadOf(opened).end();
          setReady(state);
          if (state.tenant) {
            const { passwords: client, sealGrants: seal } = later.current;
            client()
              .then((opened) => seal(state, opened))
              .catch(() => {});
          }
        }
      },
      // Said where the state is awaited; a state already shown stays.
      (failure: unknown) => {
        if (current.current !== opened) return;
        if (first) firstLoadOf(opened).end();
        setProblem(errorMessage(failure));
      },
    );
  };

  useEffect(() => {
    show(null);
    setReady(null);
    setProblem(null);
    if (!session) return;
    load(session, true);
    // A copy still waiting on a session that ended is let go.
    return () => firstLoadOf(session).end();
  }, [session]);

  useEffect(() => {
    if (policyTick > 0 && session) load(session, false);
  }, [policyTick]);

  const setBusiness = useCallback(
    (state: BusinessState | null) => {
      if (current.current !== session) return;
      order.current.shown = order.current.started;
      show(state);
    },
    [session],
  );

  const settledPolicy = useCallback(async () => {
    if (session) await firstLoadOf(session).ended;
    return shownPolicy.current;
  }, [session]);

  const reloadBusiness = useCallback(() => {
    if (current.current !== session || !session) return;
    setProblem(null);
    load(session, businessReady === null);
  }, [session, businessReady]);

  return {
    business,
    policy: business ? policyOf(business) : normalisePolicy(undefined),
    settledPolicy,
    setBusiness,
    businessReady,
    businessProblem: business ? null : problem,
    reloadBusiness,
  };
}
