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

  // Loads overlap when a notice comes during one. An answer never replaces
  // the state of a load started after it, nor a state set since it started.
  const order = useRef({ started: 0, shown: 0 });
  const load = (opened: Session, first: boolean) => {
    const turn = ++order.current.started;
    loader.current(opened).then(
      (state) => {
        if (current.current !== opened) return;
        if (first) {
          setReady(state);
          if (state.tenant) {
            const { passwords: client, sealGrants: seal } = later.current;
            client()
              .then((opened) => seal(state, opened))
              .catch(() => {});
          }
        }
        if (turn <= order.current.shown) return;
        order.current.shown = turn;
        setProblem(null);
        setState(state);
      },
      // Said where the state is awaited; a state already shown stays.
      (failure: unknown) => {
        if (current.current === opened) setProblem(errorMessage(failure));
      },
    );
  };

  useEffect(() => {
    setState(null);
    setReady(null);
    setProblem(null);
    if (session) load(session, true);
  }, [session]);

  useEffect(() => {
    if (policyTick > 0 && session) load(session, false);
  }, [policyTick]);

  const setBusiness = useCallback(
    (state: BusinessState | null) => {
      if (current.current !== session) return;
      order.current.shown = order.current.started;
      setState(state);
    },
    [session],
  );

  const reloadBusiness = useCallback(() => {
    if (current.current !== session || !session) return;
    setProblem(null);
    load(session, businessReady === null);
  }, [session, businessReady]);

  return {
    business,
    policy: business ? policyOf(business) : normalisePolicy(undefined),
    setBusiness,
    businessReady,
    businessProblem: business ? null : problem,
    reloadBusiness,
  };
}
