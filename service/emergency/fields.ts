import { badRequest } from '../http/errors';
import { bytesField } from '../http/fields';

const FINGERPRINT_BYTES = 32;
const MAX_PARTS = 5;

export function fingerprintField(body: Record<string, unknown>): string {
  bytesField(body, 'fingerprint', FINGERPRINT_BYTES);
  return body.fingerprint as string;
}

/** A list of distinct well-formed fingerprints. */
export function fingerprintsField(body: Record<string, unknown>): string[] {
  const { fingerprints } = body;
  if (!Array.isArray(fingerprints) || fingerprints.length > MAX_PARTS) throw badRequest();
  const list = fingerprints.map((fingerprint) => fingerprintField({ fingerprint }));
  if (new Set(list).size !== list.length) throw badRequest();
  return list;
}
