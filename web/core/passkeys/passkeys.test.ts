import { describe, expect, it } from 'vitest';
import { makeSession, type AccountInfo } from '../account';
import { createHttp } from '../api';
import { fakeFetch, jsonResponse, type SentRequest } from '../api/testing';
import { createAccountKeys, deriveLoginKeys, minKdf } from '../crypto';
import { fromBase64url, toBase64url } from './base64url';
import {
  addAccountPasskey,
  passkeyErrorMessage,
  passkeysSupported,
  removeAccountPasskey,
  signInWithPasskey,
  type CredentialsLike,
} from '.';

const bytes = (...values: number[]) => Uint8Array.from(values).buffer;

/** A stand-in for the browser's credential container that records what it was asked. */
function fakeCredentials(answer: unknown) {
  const asked: { create?: CredentialCreationOptions; get?: CredentialRequestOptions } = {};
  const credentials: CredentialsLike = {
    create: async (options) => ((asked.create = options), answer as Credential | null),
    get: async (options) => ((asked.get = options), answer as Credential | null),
  };
  return { credentials, asked };
}

function service(routes: Record<string, (request: SentRequest) => unknown>) {
  const { fetch, sent } = fakeFetch((request) => {
    const path = new URL(request.url).pathname;
    const handler = routes[`${request.method} ${path}`];
    return handler
      ? jsonResponse(200, handler(request))
      : jsonResponse(404, { error: 'not_found' });
  });
  return { http: createHttp({ base: 'http://service.test', fetch }), sent };
}

const bodyOf = (request: SentRequest) =>
  JSON.parse(String(request.body)) as Record<string, unknown>;

describe('passkeys', () => {
  it('is unsupported where the page has no WebAuthn', () => {
    expect(passkeysSupported()).toBe(false);
  });

  it.each([
    [
      'NotAllowedError',
      'That was cancelled, or it timed out. Try again and complete the prompt on your device.',
    ],
    ['InvalidStateError', 'That passkey is already on this account.'],
    [
      'SecurityError',
      'This page is not on the address passkeys are set up for, so your browser refused.',
    ],
    ['NotSupportedError', 'This device cannot make the kind of passkey Tessalock asks for.'],
    ['AbortError', 'That did not work. Please try again.'],
  ])('%s has its sentence', (name, sentence) => {
    expect(passkeyErrorMessage(new DOMException('x', name))).toBe(sentence);
  });

  it('gives the general sentence for anything without a name', () => {
    expect(passkeyErrorMessage('text')).toBe('That did not work. Please try again.');
    expect(passkeyErrorMessage(null)).toBe('That did not work. Please try again.');
  });

  it('round-trips base64url without padding', () => {
    const all = Uint8Array.from({ length: 256 }, (_, i) => i);
    const text = toBase64url(all);
    expect(text).not.toMatch(/[+/=]/);
    expect(fromBase64url(text)).toEqual(all);
    expect(toBase64url(bytes(0xfb, 0xff))).toBe('-_8');
    expect(() => fromBase64url('a+b')).toThrow();
  });

  it('adds a passkey with the password proof and the decoded options', async () => {
    const created = await createAccountKeys('correct horse battery', minKdf);
    const info: AccountInfo = {
      id: 'u1',
      email: 'a@example.org',
      role: 'admin',
      record: created.record,
    };
    const session = makeSession(info, created.session);
    const { http, sent } = service({
      'POST /api/me/passkeys/options': () => ({
        challenge: toBase64url(bytes(1, 2, 3)),
        rp: { id: 'localhost', name: 'Tessalock' },
        user: { id: toBase64url(bytes(9, 9)), name: 'a@example.org', displayName: 'a@example.org' },
        pubKeyCredParams: [{ type: 'public-key', alg: -7 }],
        excludeCredentials: [{ id: toBase64url(bytes(7)), type: 'public-key' }],
        attestation: 'direct',
      }),
      'POST /api/me/passkeys': () => ({ id: 'pk1', label: 'Laptop', addedAt: 1, lastUsedAt: null }),
    });
    const { credentials, asked } = fakeCredentials({
      id: 'cred',
      rawId: bytes(0xc0, 0xde),
      type: 'public-key',
      response: { clientDataJSON: bytes(1), attestationObject: bytes(2, 3) },
    });
    const added = await addAccountPasskey(http, session, {
      password: 'correct horse battery',
      label: 'Laptop',
      credentials,
    });
    expect(added.id).toBe('pk1');
    const { authKey } = await deriveLoginKeys('correct horse battery', created.record.kdf);
    expect(bodyOf(sent[0]!)).toEqual({ authKey });
    const publicKey = asked.create!.publicKey!;
    expect(new Uint8Array(publicKey.challenge as ArrayBuffer)).toEqual(Uint8Array.of(1, 2, 3));
    expect(new Uint8Array(publicKey.user.id as ArrayBuffer)).toEqual(Uint8Array.of(9, 9));
    expect(new Uint8Array(publicKey.excludeCredentials![0]!.id as ArrayBuffer)).toEqual(
      Uint8Array.of(7),
    );
    expect(publicKey.attestation).toBe('direct');
    expect(bodyOf(sent[1]!)).toEqual({
      credential: {
        id: 'cred',
        rawId: 'wN4',
        type: 'public-key',
        response: { clientDataJSON: 'AQ', attestationObject: 'AgM' },
      },
      label: 'Laptop',
    });
  });

  it('fails when the browser creates nothing', async () => {
    const created = await createAccountKeys('pw pw pw pw pw', minKdf);
    const session = makeSession(
      { id: 'u', email: 'e', role: 'member', record: created.record },
      created.session,
    );
    const { http, sent } = service({
      'POST /api/me/passkeys/options': () => ({
        challenge: 'AA',
        rp: { name: 'T' },
        user: { id: 'AA', name: 'e', displayName: 'e' },
        pubKeyCredParams: [],
      }),
    });
    const { credentials } = fakeCredentials(null);
    await expect(
      addAccountPasskey(http, session, { password: 'pw pw pw pw pw', label: 'x', credentials }),
    ).rejects.toThrow('No passkey was created.');
    expect(sent).toHaveLength(1);
  });

  it('signs in with a passkey and builds the same session as a code would', async () => {
    const created = await createAccountKeys('pass phrase here', minKdf);
    const { kek } = await deriveLoginKeys('pass phrase here', created.record.kdf);
    const info: AccountInfo = {
      id: 'u2',
      email: 'b@example.org',
      role: 'admin',
      record: created.record,
    };
    const { http, sent } = service({
      'POST /api/login/passkey/options': () => ({
        challenge: toBase64url(bytes(4, 5)),
        rpId: 'localhost',
        allowCredentials: [{ id: toBase64url(bytes(0xc0, 0xde)), type: 'public-key' }],
        timeout: 60000,
      }),
      'POST /api/login/passkey': () => info,
    });
    const { credentials, asked } = fakeCredentials({
      id: 'cred',
      rawId: bytes(0xc0, 0xde),
      type: 'public-key',
      response: {
        clientDataJSON: bytes(1),
        authenticatorData: bytes(2),
        signature: bytes(3),
        userHandle: null,
      },
    });
    const session = await signInWithPasskey(http, { kek }, { credentials });
    expect(session).toEqual(makeSession(info, created.session));
    const publicKey = asked.get!.publicKey!;
    expect(publicKey.userVerification).toBe('preferred');
    expect(publicKey.rpId).toBe('localhost');
    expect(publicKey.timeout).toBe(60000);
    expect(bodyOf(sent[1]!)).toEqual({
      credential: {
        id: 'cred',
        rawId: 'wN4',
        type: 'public-key',
        response: {
          clientDataJSON: 'AQ',
          authenticatorData: 'Ag',
          signature: 'Aw',
          userHandle: null,
        },
      },
    });
  });

  it('fails when no assertion is offered, and removes by id', async () => {
    const { http, sent } = service({
      'POST /api/login/passkey/options': () => ({ challenge: 'AA' }),
      'DELETE /api/me/passkeys/a%2Fb': () => ({}),
    });
    const { credentials } = fakeCredentials(null);
    await expect(
      signInWithPasskey(http, { kek: new Uint8Array(32) }, { credentials }),
    ).rejects.toThrow('No passkey was offered.');
    await removeAccountPasskey(http, 'a/b');
    expect(sent.map((r) => `${r.method} ${new URL(r.url).pathname}`)).toEqual([
      'POST /api/login/passkey/options',
      'DELETE /api/me/passkeys/a%2Fb',
    ]);
  });
});
