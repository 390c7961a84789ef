import { encodeBase32 } from './base32';
import type { TotpCandidate, TotpImport } from './candidates';
import { TotpError } from './errors';
import { buildOtpauth } from './otpauth';
import type { TotpAlgorithm } from './secret';
import { bytesField, int32Field, readWireFields, repeatedBytes } from './wireFormat';

const damaged = () => new TotpError('The export link is damaged');

const algorithms: Partial<Record<number, TotpAlgorithm>> = {
  0: 'SHA1',
  1: 'SHA1',
  2: 'SHA256',
  3: 'SHA512',
};
const timeBased = new Set([0, 2]);
const eightDigits = 2;

// Lenient: a sequence cut off by the end becomes U+FFFD.
const utf8 = new TextDecoder();
const noBytes = new Uint8Array(0);

function linkData(link: string): Uint8Array {
  const query = /\?([^#]*)/.exec(link)?.[1] ?? '';
  const data = query
    .split('&')
    .find((param) => param === 'data' || param.startsWith('data='))
    ?.slice('data='.length);
  if (!data) throw new TotpError('The export link has no data');
  let base64: string;
  try {
    // A plain percent-decode: "+" stays "+", as base64 needs it.
    base64 = decodeURIComponent(data);
  } catch {
    throw damaged();
  }
  base64 = base64.replace(/[ -]/g, '+').replace(/_/g, '/').replace(/=+$/, '');
  if (!/^[A-Za-z0-9+/]*$/.test(base64) || base64.length % 4 === 1) throw damaged();
  return Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
}

function readAccount(message: Uint8Array): TotpCandidate | undefined {
  const fields = readWireFields(message, damaged);
  const secret = bytesField(fields, 1);
  const algorithm = algorithms[int32Field(fields, 4) ?? 0];
  if (!secret?.length || !algorithm || !timeBased.has(int32Field(fields, 6) ?? 0)) return undefined;
  const issuer = utf8.decode(bytesField(fields, 3) ?? noBytes);
  let account = utf8.decode(bytesField(fields, 2) ?? noBytes);
  if (issuer && account.startsWith(`${issuer}:`)) account = account.slice(issuer.length + 1).trim();
  const digits = int32Field(fields, 5) === eightDigits ? 8 : 6;
  return {
    issuer,
    account,
    uri: buildOtpauth({ secret: encodeBase32(secret), issuer, account, algorithm, digits }),
  };
}

/** Reads one export link of another authenticator app: many accounts, possibly one link of a batch. */
export function parseMigrationLink(text: string): TotpImport {
  const link = text.trim();
  if (!/^otpauth-migration:\/\//i.test(link))
    throw new TotpError('Not a Google Authenticator export link');
  const fields = readWireFields(linkData(link), damaged);
  const accounts: TotpCandidate[] = [];
  let skipped = 0;
  for (const message of repeatedBytes(fields, 1)) {
    const candidate = readAccount(message);
    if (candidate) accounts.push(candidate);
    else skipped++;
  }
  const batch = {
    index: int32Field(fields, 4) ?? 0,
    size: int32Field(fields, 3) || 1,
    id: int32Field(fields, 5) ?? 0,
  };
  return { accounts, skipped, batch };
}
