import { ApiError, type ServiceClient } from '../api';
import { AD_LABELS, checkPublicKey, contactPinKey, decryptJson, encryptJson } from '../crypto';
import {
  isKeyChanged,
  KeyChangedError,
  type CheckedPerson,
  type ContactPin,
  type ContactPins,
  type Person,
  type SharingSession,
} from './types';

const pinLabel = (personId: string) => AD_LABELS.contactPin + personId;

function isPin(value: unknown): value is ContactPin {
  const pin = value as Partial<ContactPin> | null;
  return typeof pin?.publicKey === 'string' && typeof pin.verified === 'boolean';
}

/** Every pin that opens, by person id; one that does not open is as if there were none. */
export async function loadContactPins(
  http: ServiceClient,
  session: SharingSession,
): Promise<ContactPins> {
  const { contacts } = await http.get<{ contacts?: { contactId: string; sealedPin: string }[] }>(
    '/api/me/contacts',
  );
  const key = await contactPinKey(session.vmk);
  const pins: ContactPins = new Map();
  for (const { contactId, sealedPin } of contacts ?? []) {
    try {
      const pin = await decryptJson(key, pinLabel(contactId), sealedPin);
      if (isPin(pin)) pins.set(contactId, { publicKey: pin.publicKey, verified: pin.verified });
    } catch {
      // Left out: the next share trusts the key it meets.
    }
  }
  return pins;
}

export async function pinContact(
  http: ServiceClient,
  session: SharingSession,
  person: Person,
  verified: boolean,
): Promise<void> {
  const pin: ContactPin = { publicKey: person.publicKey, verified };
  const sealedPin = await encryptJson(await contactPinKey(session.vmk), pinLabel(person.id), pin);
  await http.put(`/api/me/contacts/${encodeURIComponent(person.id)}`, { sealedPin });
}

/**
 * The person's key against the pin: the first key seen is pinned unverified,
 * another key than the pinned one is KEY_CHANGED. A key that is not 32 bytes is
 * BAD_KEY and is never pinned.
 */
export async function checkContactKey(
  http: ServiceClient,
  session: SharingSession,
  person: Person,
  pins?: ContactPins,
): Promise<CheckedPerson> {
  checkPublicKey(person.publicKey);
  const known = pins ?? (await loadContactPins(http, session));
  const pin = known.get(person.id);
  if (!pin) {
    await pinContact(http, session, person, false);
    known.set(person.id, { publicKey: person.publicKey, verified: false });
    return { ...person, verified: false };
  }
  if (pin.publicKey !== person.publicKey) throw new KeyChangedError(person.email);
  return { ...person, verified: pin.verified };
}

/** The key check for lists: a changed key marks the person instead of failing. */
export async function contactStatus(
  http: ServiceClient,
  session: SharingSession,
  person: Person,
  pins: ContactPins,
): Promise<CheckedPerson> {
  try {
    return await checkContactKey(http, session, person, pins);
  } catch (error) {
    if (!isKeyChanged(error)) throw error;
    return { ...person, verified: false, keyChanged: true };
  }
}

const textOrNull = (value: unknown): string | null => (typeof value === 'string' ? value : null);

/** Finds a person by e-mail and checks their key. */
export async function lookupUser(
  http: ServiceClient,
  session: SharingSession,
  email: string,
): Promise<CheckedPerson> {
  const wanted = email.trim().toLowerCase();
  if (wanted === session.me.email.toLowerCase()) throw new ApiError(400, 'self');
  let found: Record<string, unknown>;
  try {
    found = await http.get(`/api/users/lookup?email=${encodeURIComponent(wanted)}`);
  } catch (error) {
    if (error instanceof ApiError && error.status === 404) throw new ApiError(404, 'no_account');
    throw error;
  }
  if (typeof found.id !== 'string' || typeof found.publicKey !== 'string')
    throw new ApiError(502, 'bad_answer');
  return checkContactKey(http, session, {
    id: found.id,
    email: textOrNull(found.email) ?? wanted,
    publicKey: found.publicKey,
    signPublicKey: textOrNull(found.signPublicKey),
    certificate: textOrNull(found.certificate),
  });
}

/** After the two people compared safety codes: the key is pinned as verified. */
export async function markVerified(
  http: ServiceClient,
  session: SharingSession,
  person: Person,
): Promise<CheckedPerson> {
  const checked = await checkContactKey(http, session, person);
  await pinContact(http, session, person, true);
  return { ...checked, verified: true };
}
