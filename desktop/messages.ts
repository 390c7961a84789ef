// Event names and message shapes shared by the main window's desktop core and
// the quick-search window. Neither side imports the other; both import this.

/** Window labels. */
export const windows = { main: 'main', quick: 'quick' } as const;

/** Events between the native side and the pages, and between the two windows. */
export const events = {
  /** quick → main: one request of the quick window. */
  quickAsk: 'quick-ask',
  /** main → quick: the answer to one request. */
  quickAnswer: 'quick-answer',
  /** quick → main: the user asked to see an item in the App. */
  openItem: 'open-item',
  /** native → quick: the shortcut or the tray opened the window. */
  quickOpen: 'quick-open',
  /** native → main: one pending request of the browser extension. */
  nativeAsk: 'native-ask',
  /** native → main: the tray's "Lock". */
  trayLock: 'tray-lock',
} as const;

/** The message types the quick window may send. */
export const quickTypes = ['status', 'list', 'item', 'copy', 'typeIn'] as const;
export type QuickType = (typeof quickTypes)[number];

/** A message to the core: a type and its fields. */
export interface CoreMessage {
  type?: unknown;
  [field: string]: unknown;
}

export interface CoreErrorBody {
  status: number;
  code: string;
}

/** Every answer of the core. */
export type CoreReply<T = unknown> = { ok: true; value: T } | { ok: false; error: CoreErrorBody };

export interface QuickAsk {
  id: number;
  msg: CoreMessage;
}

export interface QuickAnswer {
  id: number;
  r: CoreReply;
}

export interface QuickOpen {
  canType: boolean;
}

export interface OpenItem {
  id: string;
}

/** An entry of a list answer. */
export interface ItemSummary {
  id: string;
  folderId: string;
  title: string;
  username: string;
  uri: string;
  folder: string;
  type: string;
}

/** A field of an item that may be copied or typed. */
export interface ItemField {
  field: string;
  label: string;
  secret?: true | boolean;
}

export interface ItemDetail {
  id: string;
  title: string;
  type: string;
  fillOnly: boolean;
  username: string;
  password: string | null;
  uris: string[];
  totp: boolean;
  notes: string;
  fields: ItemField[];
  passkeys: { rpId: string; userName: string; createdAt: string }[];
  shared: boolean;
  folderId: string;
  canEdit: boolean;
}

/** The part of the status the quick window reads. */
export interface QuickStatus {
  state: 'code' | 'signed_out' | 'locked' | 'unlocked';
}

export interface ListAnswer {
  items: ItemSummary[];
}

/** One pending request of the browser extension, numbered by the native side. */
export interface NativeAskPayload {
  id: number;
  msg: unknown;
}
