import { normalisePolicy, type Policy } from '../core/organisations';

/** The user's organisation state as the business screen loads it. */
export interface BusinessState {
  /** Administrator recovery: asked only when the organisation has a recovery key. */
  recovery?: { available: boolean; enrolled: boolean } | null;
  [member: string]: unknown;
}

/** What the business-state hook gives the application context. */
export interface BusinessValue {
  business: BusinessState | null;
  /** The organisation's accepted policy, else the default one. */
  policy: Policy;
  /**
   * The policy once the session's first load has ended, for what must follow
   * it even right after signing in (a copy's clearing delay). After a failed
   * first load, the policy as it stands.
   */
  settledPolicy(): Promise<Policy>;
  setBusiness(state: BusinessState | null): void;
  /** The first load's outcome; none on failure or before it ends. */
  businessReady: BusinessState | null;
  /** Why the last load failed, while no state is shown; null otherwise. */
  businessProblem: string | null;
  /** Loads the state again, after a failure. */
  reloadBusiness(): void;
}

/** The business values while nothing has been loaded. */
export const idleBusiness: Readonly<BusinessValue> = Object.freeze({
  business: null,
  policy: normalisePolicy(undefined),
  settledPolicy: async () => normalisePolicy(undefined),
  setBusiness: () => {},
  businessReady: null,
  businessProblem: null,
  reloadBusiness: () => {},
});
