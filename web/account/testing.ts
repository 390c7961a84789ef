import type { AccountInfo, Session } from '../core/account';
import { ApiError } from '../core/api';
import {
  b64uEncode,
  createAccountKeys,
  minKdf,
  newBoxKeyPair,
  randomKey,
  sealToPublicKey,
  type Bytes,
} from '../core/crypto';
import { clientOf } from '../core/api/testing';

export const PASSWORD = 'correct horse battery';
export const RIGHT_CODE = '123456';

export interface Sent {
  method: string;
  path: string;
  body: unknown;
}

/** How the fake service answers; each answer may be a status or an ApiError to raise. */
export interface FakeAnswers {
  login: Record<string, unknown>;
  /** The phone's answers to each status read, in order; the last one repeats. */
  phone: string[];
  /** Raised instead of answering, by path. */
  refuse: Record<string, ApiError>;
}

let account: { info: AccountInfo; vmk: Bytes } | undefined;

/** One account with real keys, made once per test file. */
export async function testAccount(): Promise<{ info: AccountInfo; vmk: Bytes }> {
  if (!account) {
    const { record, session } = await createAccountKeys(PASSWORD, minKdf);
    account = {
      info: {
        id: 'u1',
        email: 'ann@example.com',
        role: 'admin',
        record,
        suspended: false,
        tenant: { readOnly: false },
        phoneSignin: { mode: 'code', policy: { phoneUsable: true } },
      },
      vmk: session.vmk,
    };
  }
  return account;
}

/**
 * A service for the account pages: the password checked by its derived key,
 * RIGHT_CODE the only good code, phone requests answered from `answers.phone`.
 */
export async function fakeService(answers: Partial<FakeAnswers> = {}) {
  const { info, vmk } = await testAccount();
  const { deriveLoginKeys } = await import('../core/crypto');
  const { authKey } = await deriveLoginKeys(PASSWORD, info.record.kdf);
  const settings: FakeAnswers = {
    login: { needTotpSetup: false, passkey: false, phone: true, phoneRequired: false },
    phone: ['approved'],
    refuse: {},
    ...answers,
  };
  const sent: Sent[] = [];
  let requestKey = '';
  let reads = 0;

  const phoneStatus = async () => {
    const status = settings.phone[Math.min(reads++, settings.phone.length - 1)]!;
    if (status !== 'approved') return { status };
    return { status, me: info, sealedVmk: await sealToPublicKey(requestKey, vmk) };
  };

  const answer = async (method: string, path: string, body: Record<string, unknown>) => {
    const refusal = settings.refuse[path];
    if (refusal) throw refusal;
    if (path === '/api/prelogin') return { kdf: info.record.kdf };
    if (path === '/api/login') {
      if (body.authKey !== authKey) throw new ApiError(401, 'bad_credentials');
      return settings.login;
    }
    if (path === '/api/login/totp' || path === '/api/signup/totp') {
      if (body.code !== RIGHT_CODE) throw new ApiError(401, 'bad_code');
      return info;
    }
    if (path === '/api/signup')
      return { totpSecret: 'JBSWY3DPEHPK3PXP', otpauthUri: 'otpauth://totp/Tessalock:x?secret=J' };
    if (path === '/api/me') return info;
    if (/^\/api\/(login\/phone(-free)?|unlock\/phone)$/.test(path)) {
      requestKey = body.requestPublicKey as string;
      return { id: 'r1', number: path.startsWith('/api/login') ? 42 : undefined, expiresAt: 1 };
    }
    if (/\/cancel$/.test(path)) return {};
    if (/^\/api\/(login\/phone(-free)?\/r1|unlock\/phone\/r1\/poll)$/.test(path))
      return phoneStatus();
    throw new ApiError(404, 'not_found');
  };

  const call =
    (method: string) =>
    async (path: string, body: unknown = method === 'POST' ? {} : undefined) => {
      sent.push({ method, path, body });
      return answer(method, path, (body ?? {}) as Record<string, unknown>);
    };
  const http = clientOf(call);
  return { http, sent, info, vmk, settings, paths: () => sent.map((s) => s.path) };
}

/** The signed-in session of me@example.com, with a fresh vault key and key pair. */
export async function signedInSession(role: 'user' | 'admin'): Promise<Session> {
  const keyPair = await newBoxKeyPair();
  return {
    me: {
      id: 'me',
      email: 'me@example.com',
      role,
      record: { publicKey: await b64uEncode(keyPair.publicKey) },
      signPublicKey: null,
      deletionDueAt: null,
    },
    vmk: await randomKey(),
    keyPair,
  } as unknown as Session;
}
