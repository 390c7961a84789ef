/** Current schema version of an item value. */
export const itemVersion = 2;

/** How a stored address is matched against a page (in the editor's order). */
export const matchModes = ['domain', 'host', 'startsWith', 'exact', 'regex', 'never'] as const;
export type MatchMode = (typeof matchModes)[number];

/** How many old passwords an item keeps. */
export const historyLimit = 10;

export interface Attachment {
  fileId: string;
  name: string;
  type: string;
  size: number;
}

/** An earlier file of a document, with when it stopped being current. */
export interface FileVersion extends Attachment {
  savedAt: string;
}

export interface UriEntry {
  uri: string;
  match: MatchMode;
}

export interface CustomField {
  name: string;
  value: string;
  hidden: boolean;
}

export interface OldPassword {
  password: string;
  changedAt: string;
}

export interface Passkey {
  credentialId: string;
  rpId: string;
  userHandle: string;
  userName: string;
  privateKey: string;
  signCount: number;
  createdAt: string;
}

/** Members every schema version has. */
export interface ItemBase {
  type: string;
  title: string;
  fields: Record<string, string>;
  attachments: Attachment[];
  versions?: FileVersion[];
}

export type ItemValueV1 = ItemBase;

export interface ItemValueV2 extends ItemBase {
  v: 2;
  favourite: boolean;
  uris: UriEntry[];
  custom: CustomField[];
  history: OldPassword[];
  passkeys: Passkey[];
  updatedAt: string;
  totp?: string;
}

/** A value saved by a newer client: shown and copied from, never saved here. */
export interface NewerItemValue extends ItemBase {
  v: number;
  uris: UriEntry[];
  newer: true;
}

export type ItemValue = ItemValueV1 | ItemValueV2 | NewerItemValue;

export function isCurrentItem(value: ItemValue): value is ItemValueV2 {
  return 'v' in value && value.v === itemVersion;
}

export function isNewerItem(value: ItemValue): value is NewerItemValue {
  return 'newer' in value;
}
