import type { ServiceClient } from '../api';
import {
  accountSigningKey,
  b64uEncode,
  checkAccountSigningKey,
  type Bytes,
  type SignKeyPair,
} from '../crypto';

/** What the account record (GET /api/me) says of the signing key. */
export interface SigningKeyHolder {
  signPublicKey?: string;
}

/**
 * The account signing pair: checked against the published key, or published
 * when the account has none yet (KEY_MISMATCH when it differs).
 */
export async function ensureAccountSigningKey(
  http: ServiceClient,
  { vmk, me }: { vmk: Bytes; me: SigningKeyHolder },
): Promise<SignKeyPair> {
  const pair = await accountSigningKey(vmk);
  if (me.signPublicKey) await checkAccountSigningKey(vmk, me.signPublicKey);
  else await http.put('/api/me/sign-key', { signPublicKey: await b64uEncode(pair.publicKey) });
  return pair;
}
