import type { AuthenticationResponseJSON, RegistrationResponseJSON } from '@simplewebauthn/server';
import { badRequest } from '../http/errors';

const B64U = /^[A-Za-z0-9_-]+$/;
/** Generous bounds for what authenticators send; anything larger is not a passkey. */
const MAX_FIELD = 16_384;

function object(value: unknown): Record<string, unknown> {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) throw badRequest();
  return value as Record<string, unknown>;
}

function b64u(value: unknown, max = MAX_FIELD): string {
  if (typeof value !== 'string' || value.length > max || !B64U.test(value)) throw badRequest();
  return value;
}

function base(body: Record<string, unknown>) {
  const credential = object(body.credential);
  if (credential.type !== 'public-key') throw badRequest();
  const id = b64u(credential.id, 1024);
  if (b64u(credential.rawId, 1024) !== id) throw badRequest();
  return { credential, id, response: object(credential.response) };
}

/** The `credential` of a passkey registration, in WebAuthn's JSON form with base64url byte fields. */
export function registrationField(body: Record<string, unknown>): RegistrationResponseJSON {
  const { id, response } = base(body);
  return {
    id,
    rawId: id,
    type: 'public-key',
    clientExtensionResults: {},
    response: {
      clientDataJSON: b64u(response.clientDataJSON),
      attestationObject: b64u(response.attestationObject, 65_536),
    },
  };
}

/** The `credential` of a passkey assertion; `userHandle` may be null. */
export function assertionField(body: Record<string, unknown>): AuthenticationResponseJSON {
  const { id, response } = base(body);
  const userHandle =
    response.userHandle === null || response.userHandle === undefined
      ? undefined
      : b64u(response.userHandle, 128);
  return {
    id,
    rawId: id,
    type: 'public-key',
    clientExtensionResults: {},
    response: {
      clientDataJSON: b64u(response.clientDataJSON),
      authenticatorData: b64u(response.authenticatorData),
      signature: b64u(response.signature, 1024),
      ...(userHandle ? { userHandle } : {}),
    },
  };
}
