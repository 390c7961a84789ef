import { badRequest } from '../http/errors';
import { plainTextField } from '../http/fields';

/** The e-mail as the account is known by: trimmed and in lower case. */
export function emailField(body: Record<string, unknown>): string {
  const email = plainTextField(body, 'email', 320).trim().toLowerCase();
  if (email.length > 254 || !/^[^\s@]+@[^\s@]+$/.test(email)) throw badRequest();
  return email;
}

const isText = (value: unknown): value is string =>
  typeof value === 'string' && value.length > 0 && value.length <= 4096;
const isCount = (value: unknown): boolean => Number.isSafeInteger(value) && (value as number) > 0;

/** The account record as the client made it, checked for shape only; the service cannot open it. */
export function recordField(body: Record<string, unknown>): string {
  const record = body.record as Record<string, unknown> | undefined;
  const kdf = record?.kdf as Record<string, unknown> | undefined;
  const wellFormed =
    typeof record === 'object' &&
    record !== null &&
    !Array.isArray(record) &&
    typeof kdf === 'object' &&
    kdf !== null &&
    isText(kdf.alg) &&
    isText(kdf.salt) &&
    isCount(kdf.opslimit) &&
    isCount(kdf.memlimit) &&
    isText(record.wrappedVmk) &&
    isText(record.publicKey) &&
    isText(record.wrappedPrivateKey);
  const text = wellFormed ? JSON.stringify(record) : '';
  if (!wellFormed || text.length > 16384) throw badRequest();
  return text;
}
