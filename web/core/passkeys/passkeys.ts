import { makeSession, type AccountInfo, type Session, type SignInStep } from '../account';
import type { ServiceClient } from '../api';
import { deriveLoginKeys, unlockAccount } from '../crypto';
import { fromBase64url } from './base64url';
import { assertionJson, registrationJson, type PublicKeyCredentialLike } from './passkeyJson';

/** The browser's credential container, or a stand-in with the same two calls. */
export interface CredentialsLike {
  create(options: CredentialCreationOptions): Promise<Credential | null>;
  get(options: CredentialRequestOptions): Promise<Credential | null>;
}

/** A passkey of the account as listed. */
export interface AccountPasskey {
  id: string;
  label: string;
  addedAt: number;
  lastUsedAt: number | null;
}

export interface AccountPasskeys {
  /** The service offers passkeys (its relying party is configured). */
  offered: boolean;
  passkeys: AccountPasskey[];
}

interface Descriptor {
  id: string;
  type: string;
  transports?: string[];
}

/** Creation options as the service answers them: byte fields in base64url. */
interface CreationOptionsJson {
  challenge: string;
  rp: PublicKeyCredentialRpEntity;
  user: { id: string; name: string; displayName: string };
  pubKeyCredParams: PublicKeyCredentialParameters[];
  timeout?: number;
  excludeCredentials?: Descriptor[];
  authenticatorSelection?: AuthenticatorSelectionCriteria;
  attestation?: AttestationConveyancePreference;
}

interface RequestOptionsJson {
  challenge: string;
  rpId?: string;
  allowCredentials?: Descriptor[];
  userVerification?: UserVerificationRequirement;
  timeout?: number;
}

function browserCredentials(): CredentialsLike {
  const credentials = globalThis.navigator?.credentials;
  if (!credentials) throw new DOMException('Passkeys are not available here.', 'NotSupportedError');
  return credentials;
}

/** True when the page can create WebAuthn credentials. */
export function passkeysSupported(): boolean {
  return (
    typeof globalThis.PublicKeyCredential === 'function' &&
    typeof globalThis.navigator?.credentials?.create === 'function'
  );
}

const descriptors = (list: Descriptor[] | undefined): PublicKeyCredentialDescriptor[] =>
  (list ?? []).map((entry) => ({
    id: fromBase64url(entry.id),
    type: 'public-key',
    ...(entry.transports ? { transports: entry.transports as AuthenticatorTransport[] } : {}),
  }));

export function listAccountPasskeys(http: ServiceClient): Promise<AccountPasskeys> {
  return http.get<AccountPasskeys>('/api/me/passkeys');
}

export interface AddPasskeyInput {
  password: string;
  label: string;
  credentials?: CredentialsLike;
}

/** Proves the password, has the browser create a passkey and registers it with the account. */
export async function addAccountPasskey(
  http: ServiceClient,
  session: Session,
  { password, label, credentials = browserCredentials() }: AddPasskeyInput,
): Promise<AccountPasskey> {
  const { authKey } = await deriveLoginKeys(password, session.me.record.kdf);
  const options = await http.post<CreationOptionsJson>('/api/me/passkeys/options', { authKey });
  const created = await credentials.create({
    publicKey: {
      ...options,
      challenge: fromBase64url(options.challenge),
      user: { ...options.user, id: fromBase64url(options.user.id) },
      excludeCredentials: descriptors(options.excludeCredentials),
    },
  });
  if (!created) throw new Error('No passkey was created.');
  const credential = registrationJson(created as unknown as PublicKeyCredentialLike);
  return http.post<AccountPasskey>('/api/me/passkeys', { credential, label });
}

export async function removeAccountPasskey(http: ServiceClient, id: string): Promise<void> {
  await http.del(`/api/me/passkeys/${encodeURIComponent(id)}`);
}

/** The passkey as second factor after the password; opens the account with the step's key. */
export async function signInWithPasskey(
  http: ServiceClient,
  step: Pick<SignInStep, 'kek'>,
  { credentials = browserCredentials() }: { credentials?: CredentialsLike } = {},
): Promise<Session> {
  const options = await http.post<RequestOptionsJson>('/api/login/passkey/options');
  const assertion = await credentials.get({
    publicKey: {
      challenge: fromBase64url(options.challenge),
      allowCredentials: descriptors(options.allowCredentials),
      userVerification: options.userVerification ?? 'preferred',
      ...(options.rpId ? { rpId: options.rpId } : {}),
      ...(options.timeout ? { timeout: options.timeout } : {}),
    },
  });
  if (!assertion) throw new Error('No passkey was offered.');
  const credential = assertionJson(assertion as unknown as PublicKeyCredentialLike);
  const info = await http.post<AccountInfo>('/api/login/passkey', { credential });
  return makeSession(info, await unlockAccount(step.kek, info.record));
}
