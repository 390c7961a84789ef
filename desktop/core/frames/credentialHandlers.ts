// Passkeys for the platform's credential service: entries of the core's
// message table.
import { ApiError } from '../../../web/core/api';
import { audit } from '../audit';
import type { FrameDeps } from './frameContext';
import { badRequest, credentialIdsOf, limits, optionalText, textWithin, userOf } from './limits';
import { writableLists } from '../vault/lists';
import type { Handler } from '../types';
import { createPasskey, signWithPasskey } from '../passkeys/authenticator';
import { PasskeyError } from '../passkeys/passkeyError';
import { isExcluded, joinLogin, storedPasskeys, storePasskey } from '../passkeys/passkeyStore';
import { resolveRpId, type RelyingParty } from '../passkeys/rpId';

function relyingParty(origin: unknown, rpId: unknown): RelyingParty {
  try {
    return resolveRpId(origin, rpId);
  } catch (error) {
    if (error instanceof PasskeyError) throw new ApiError(400, 'bad_rp_id');
    throw error;
  }
}

/** The caller's own client data hash, or a challenge to build the client data around. */
function clientInput(message: Record<string, unknown>) {
  const clientDataHash = optionalText(message.clientDataHash, limits.clientDataHash);
  const packageName = optionalText(message.packageName, limits.packageName);
  const challenge = textWithin(message.challenge, limits.challenge, 0, '');
  if (clientDataHash === undefined && challenge === '') throw badRequest();
  return {
    challenge,
    ...(clientDataHash !== undefined ? { clientDataHash } : {}),
    ...(packageName !== undefined ? { packageName } : {}),
  };
}

async function authenticator<T>(work: () => Promise<T>): Promise<T> {
  try {
    return await work();
  } catch (error) {
    if (error instanceof PasskeyError) throw badRequest();
    throw error;
  }
}

export function credentialHandlers({ options, now, opened }: FrameDeps): Record<string, Handler> {
  const subtle = options.subtle ? { subtle: options.subtle } : {};

  async function credentialPasskeys(message: Record<string, unknown>) {
    const party = relyingParty(message.origin, message.rpId);
    const allow = credentialIdsOf(message.allow);
    const open = await opened();
    return {
      rpId: party.rpId,
      passkeys: storedPasskeys(open, party.rpId, allow).map(({ item, passkey }) => ({
        id: passkey.credentialId,
        title: item.value.title,
        userName: passkey.userName,
      })),
    };
  }

  async function credentialAssert(message: Record<string, unknown>) {
    const party = relyingParty(message.origin, message.rpId);
    const allow = credentialIdsOf(message.allow);
    const input = clientInput(message);
    const open = await opened();
    const found = storedPasskeys(open, party.rpId, allow).find(
      ({ passkey }) => passkey.credentialId === message.id,
    );
    if (!found) throw new ApiError(404, 'not_found');
    const credential = await authenticator(() =>
      signWithPasskey({ passkey: found.passkey, origin: party.origin, ...input, ...subtle }),
    );
    await audit(open, 'item.fill', found.item.id, 'passkey', now());
    return { credential };
  }

  async function credentialOffer(message: Record<string, unknown>) {
    const party = relyingParty(message.origin, message.rpId);
    const userName = textWithin(message.userName, limits.userName, 0, '');
    const exclude = credentialIdsOf(message.exclude);
    const open = await opened();
    const joined = joinLogin(open, party.rpId, userName);
    return {
      rpId: party.rpId,
      excluded: isExcluded(open, party.rpId, exclude),
      folders: writableLists(open.client),
      join: joined ? { id: joined.id, title: joined.value.title } : null,
    };
  }

  async function credentialCreate(message: Record<string, unknown>) {
    const party = relyingParty(message.origin, message.rpId);
    const user = userOf(message.user);
    const exclude = credentialIdsOf(message.exclude);
    const input = clientInput(message);
    const open = await opened();
    if (isExcluded(open, party.rpId, exclude)) throw new ApiError(409, 'excluded');
    const made = await authenticator(() =>
      createPasskey({ origin: party.origin, rpId: party.rpId, user, ...input, now, ...subtle }),
    );
    const id = await storePasskey(open, made.passkey, message.folderId, now());
    return { credential: made.response, id };
  }

  return { credentialPasskeys, credentialAssert, credentialOffer, credentialCreate };
}
