import { toBase64url } from './base64url';

/** A new passkey as the service receives it. */
export interface RegistrationJson {
  id: string;
  rawId: string;
  type: string;
  response: { clientDataJSON: string; attestationObject: string };
}

/** A passkey assertion as the service receives it. */
export interface AssertionJson {
  id: string;
  rawId: string;
  type: string;
  response: {
    clientDataJSON: string;
    authenticatorData: string;
    signature: string;
    userHandle: string | null;
  };
}

/** The parts of a browser credential this module reads. */
export interface PublicKeyCredentialLike {
  id: string;
  rawId: ArrayBuffer;
  type: string;
  response: {
    clientDataJSON: ArrayBuffer;
    attestationObject?: ArrayBuffer;
    authenticatorData?: ArrayBuffer;
    signature?: ArrayBuffer;
    userHandle?: ArrayBuffer | null;
  };
}

export function registrationJson(credential: PublicKeyCredentialLike): RegistrationJson {
  const { response } = credential;
  return {
    id: credential.id,
    rawId: toBase64url(credential.rawId),
    type: credential.type,
    response: {
      clientDataJSON: toBase64url(response.clientDataJSON),
      attestationObject: toBase64url(response.attestationObject ?? new ArrayBuffer(0)),
    },
  };
}

export function assertionJson(credential: PublicKeyCredentialLike): AssertionJson {
  const { response } = credential;
  return {
    id: credential.id,
    rawId: toBase64url(credential.rawId),
    type: credential.type,
    response: {
      clientDataJSON: toBase64url(response.clientDataJSON),
      authenticatorData: toBase64url(response.authenticatorData ?? new ArrayBuffer(0)),
      signature: toBase64url(response.signature ?? new ArrayBuffer(0)),
      userHandle: response.userHandle ? toBase64url(response.userHandle) : null,
    },
  };
}
