import type { BoxKeyPair, Bytes } from '../crypto';

/** What the sharing operations need of the signed-in session. */
export interface SharingSession {
  vmk: Bytes;
  keyPair: BoxKeyPair;
  me: { id: string; email: string; record: { publicKey: string } };
  /** Vault id → vault key of vaults opened with a vault password in this session. */
  vaultKeys?: Map<string, Bytes>;
}

/** Someone to share with, as the service describes them. */
export interface Person {
  id: string;
  email: string;
  /** base64url X25519 public key */
  publicKey: string;
  signPublicKey?: string | null;
  certificate?: string | null;
}

/** A person whose key went through the key check. */
export interface CheckedPerson extends Person {
  verified: boolean;
  keyChanged?: boolean;
}

/** What the user remembers of a person's key. */
export interface ContactPin {
  publicKey: string;
  verified: boolean;
}

export type ContactPins = Map<string, ContactPin>;

export type ShareAccess = 'read' | 'write' | 'fill';

/** The key of a person changed since it was first seen: nothing is sealed or sent to them. */
export class KeyChangedError extends Error {
  override readonly name = 'KeyChangedError';
  readonly code = 'KEY_CHANGED';

  constructor(readonly email: string) {
    super(`The security key for ${email} has changed`);
  }
}

export const isKeyChanged = (error: unknown): boolean =>
  (error as { code?: unknown } | null)?.code === 'KEY_CHANGED';
