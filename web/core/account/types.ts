import type { AccountRecord, AccountSession, BoxKeyPair, Bytes } from '../crypto';

/** The service's description of the signed-in account (GET /api/me and the end of every sign-in). */
export interface AccountInfo {
  id: string;
  email: string;
  /** "admin" is the organisation or household administrator. */
  role: string;
  record: AccountRecord;
  signPublicKey?: string | null;
  /** When a requested deletion takes effect. */
  deletionDueAt?: number | string | null;
  suspended?: boolean;
  tenant?: { readOnly?: boolean; [key: string]: unknown } | null;
  phoneSignin?: { mode: string; policy?: { phoneUsable?: boolean } } | null;
}

/** The part of the account that an unlocked session carries; every field is always present. */
export interface SessionMe {
  id: string;
  email: string;
  role: string;
  record: AccountRecord;
  signPublicKey: string | null;
  deletionDueAt: number | string | null;
  /** Present and true while the account is suspended. */
  suspended?: boolean;
}

/** The unlocked account in memory; never stored. */
export interface Session {
  me: SessionMe;
  vmk: Bytes;
  keyPair: BoxKeyPair;
}

export type OpenedKeys = AccountSession;

/** Between the password and the second factor. */
export type SignInStep =
  | { step: 'totp_setup'; kek: Bytes; totpSecret: string; otpauthUri: string }
  | { step: 'totp'; kek: Bytes; passkey: boolean; phone: boolean; phoneRequired: boolean };

/** The account just created, before its authenticator is confirmed. */
export interface SignUpResult {
  totpSecret: string;
  otpauthUri: string;
  keys: OpenedKeys;
}

/** An invitation into a household, as the invitation link names it. */
export interface Invitation {
  email: string;
  tenantName: string;
  role: 'admin' | 'member' | 'beneficiary';
  token: string;
}
