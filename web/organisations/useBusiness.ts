import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { idleBusiness, type BusinessState, type BusinessValue } from '../app/businessState';
import type { Session } from '../core/account';
import { normalisePolicy, type Policy } from '../core/organisations';
import type { VaultClient } from '../core/vault';

const policyOf = (state: BusinessState | null): Policy => {
  const loaded = (state?.policy as { policy?: Policy } | undefined)?.policy;
  return loaded ?? idleBusiness.policy;
};

/**
 * The organisation state of the unlocked session: loaded when the session
 * changes and again after each policy notice. Pending group grants are sealed
 * by the groups feature, through `passwords`, when it is present.
 */
export function useBusiness(
  session: Session | null,
  _passwords: () => Promise<VaultClient>,
  policyTick: number,
  load: (session: Session) => Promise<BusinessState>,
): BusinessValue {
  const [business, setState] = useState<BusinessState | null>(null);
  const [businessReady, setReady] = useState<BusinessState | null>(null);
  const current = useRef<Session | null>(session);
  current.current = session;
  const loader = useRef(load);
  loader.current = load;

  useEffect(() => {
    setState(null);
    setReady(null);
    if (!session) return;
    loader.current(session).then(
      (state) => {
        if (current.current !== session) return;
        setState(state);
        setReady(state);
      },
      () => {},
    );
  }, [session]);

  useEffect(() => {
    if (policyTick <= 0 || !session) return;
    loader.current(session).then(
      (state) => {
        if (current.current === session) setState(state);
      },
      () => {},
    );
  }, [policyTick]);

  const setBusiness = useCallback(
    (state: BusinessState | null) => {
      if (current.current === session) setState(state);
    },
    [session],
  );

  return {
    business,
    policy: business ? policyOf(business) : normalisePolicy(undefined),
    setBusiness,
    businessReady,
  };
}
