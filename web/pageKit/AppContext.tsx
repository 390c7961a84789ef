import { createContext } from 'preact';
import { useContext } from 'preact/hooks';
import type { Session } from '../core/account';
import type { CookieClient } from '../core/api';
import type { ErrorContext } from '../core/errors';
import type { HealthResult } from '../core/health';
import { idleBusiness, type BusinessValue } from './businessState';
import { idleDeviceRuntime, type DeviceRuntimeValue } from './deviceRuntime';
import { http } from './http';

export type { HealthResult } from '../core/health';

/** What every page reads from the root: who is in, the shared operations and the runtimes' values. */
export interface AppContextValue extends DeviceRuntimeValue, BusinessValue, ErrorContext {
  http: CookieClient;
  session: Session | null;
  /** Holds a freshly opened session and refreshes the account description. */
  setSession(session: Session): void;
  /** Ends the service session and goes to the sign-in page. */
  signOut(): Promise<void>;
  /** Drops the session only: the unlock page follows. */
  lockAll(): void;
  /** The account's deletion was requested; it takes effect at `dueAt`. */
  deleted(dueAt: number | string): void;
  health: HealthResult | null;
  /** Kept only while the session that started the check is still the current one. */
  setHealth(value: HealthResult | null): void;
}

/** A complete context with nobody in, over the given client; pages' tests override what they need. */
export function idleAppContext(client: CookieClient = http): AppContextValue {
  return {
    ...idleDeviceRuntime,
    ...idleBusiness,
    http: client,
    session: null,
    setSession: () => {},
    signOut: () => Promise.resolve(),
    lockAll: () => {},
    deleted: () => {},
    expired: () => {},
    health: null,
    setHealth: () => {},
  };
}

export const AppContext = createContext<AppContextValue>(idleAppContext());

/** The application context of the root component. */
export function useApp(): AppContextValue {
  return useContext(AppContext);
}
