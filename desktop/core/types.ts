// What the desktop core is built from, what it keeps, and what it answers.
import type { FetchLike } from '../../web/core/api';
import type { AccountRecord } from '../../web/core/crypto';
import type { RealtimeSocketConstructor } from '../../web/core/realtime';
import type { CoreErrorBody, CoreReply } from '../messages';

export type { CoreErrorBody, CoreReply };

/** A store of JSON values by key. */
export interface KeyValueStore {
  /** Those of the keys that exist; null asks for every entry (where the store can list them). */
  get(keys: string | readonly string[] | null): Promise<Record<string, unknown>>;
  set(items: Record<string, unknown>): Promise<void>;
  remove(keys: string | readonly string[]): Promise<void>;
}

/** The encrypted cache's records by key; entries(prefix) lists prefix to prefix + U+FFFF in key order. */
export interface CacheStore {
  get(key: string): Promise<string | undefined>;
  put(key: string, value: string): Promise<void>;
  delete(key: string): Promise<void>;
  entries(prefix: string): Promise<[string, string][]>;
  clear(): Promise<void>;
}

export interface Notice {
  id: string;
  title: string;
  message: string;
}

/** One secret kept by the platform (the keychain entry). */
export interface Keystore {
  get(): Promise<string | null>;
  set(value: string): Promise<void>;
  remove(): Promise<void>;
}

/** A platform-protected key store. */
export interface DeviceKeyStore {
  available(): boolean | Promise<boolean>;
  get(): Promise<string | null>;
  set(value: string): Promise<void>;
  remove(): Promise<void>;
}

/** The document commands, as the documents handlers use them. */
export interface DocumentCommands {
  save(name: string, bytes: Uint8Array): Promise<string>;
  open(bytes: Uint8Array, name: string, withProgram: string): Promise<unknown>;
  read(path: string): Promise<Uint8Array>;
  stat(path: string): Promise<unknown>;
  discard(path: string): Promise<void>;
  plumewick(): Promise<unknown>;
}

export type Handler = (message: Record<string, unknown>) => Promise<unknown>;

/** What the documents handlers get from the core. */
export interface DocumentsContext {
  ensureOpen: () => Promise<unknown>;
  touch: () => Promise<void>;
  ApiError: unknown;
  clipboard: CoreOptions['clipboard'];
  audit: (context: unknown, action: string, itemId: string, field: string) => Promise<void>;
  now: () => number;
  valueOf: (value: unknown, field: string, now: number) => string;
}

export interface CoreOptions {
  local: KeyValueStore;
  session: KeyValueStore;
  cacheStore: CacheStore;
  /** The service origin a status shows when none is stored. */
  origin?: string;
  fetch?: FetchLike;
  /** A fetch whose cookies are the core's own, apart from the App's (an in-memory jar over `fetch` by default). */
  signInFetch?: FetchLike;
  WebSocket?: RealtimeSocketConstructor;
  clipboard: { copy(value: string, ms: number): Promise<void> };
  notify?: (notice: Notice) => Promise<void>;
  focused?: () => Promise<boolean>;
  deviceName?: string;
  now?: () => number;
  deliver?: (
    tabId: number,
    frameId: number,
    message: unknown,
  ) => Promise<{ filled?: boolean; delivered?: boolean; reason?: string }>;
  platform?: string;
  keystore?: Keystore;
  desktopUnlock?: (request: unknown) => Promise<unknown>;
  typeOut?: (value: string) => Promise<void>;
  nativeHost?: (on: boolean) => Promise<void>;
  browserPasswords?: (off: boolean) => Promise<void>;
  documents?: (context: DocumentsContext) => Record<string, Handler>;
  deviceKey?: DeviceKeyStore;
  saveWait?: number;
  subtle?: SubtleCrypto;
  passwordsOnly?: boolean;
}

export interface StoredAccount {
  userId: string;
  email: string;
  record: AccountRecord;
}

export interface StoredDevice {
  deviceId: string;
  wrapped: string;
}

export interface StoredTokens {
  accessToken: string;
  refreshToken: string;
}

export interface CoreSettings {
  lockMinutes?: number;
  browserPasswordsOff?: boolean;
  neverSave?: string[];
}

export interface PushRegistration {
  deviceId: string;
  kind: 'fcm' | 'apns';
  token: string;
}

export type SignedOutReason = 'revoked' | 'expired' | 'not_removed';

/** Members every status shape carries. */
export interface StatusCommon {
  lockMinutes: number;
  canDocuments: boolean;
  canManageBrowserPasswords: boolean;
  browserPasswordsOff: boolean;
}

export type CoreStatus = StatusCommon &
  (
    | {
        state: 'code';
        server: string;
        email: string;
        phone: boolean;
        phoneRequired: boolean;
        free: boolean;
        asking: { number: number | null } | null;
      }
    | { state: 'signed_out'; server: string; email: null; reason: SignedOutReason | null }
    | {
        state: 'unlocked' | 'locked';
        passwordsOnly: boolean;
        revealed: boolean;
        server: string;
        email: string;
        online: boolean;
        pending: number;
        canPin: boolean;
        pin: boolean;
        desktop: boolean;
        canUnlockExtension: boolean;
        unlocksExtension: boolean;
        phoneUnlock: boolean;
        canDevice: boolean;
        device: boolean;
      }
  );
