import { blake2b, CryptoError, decodeB64u, encodeB64u, type Bytes } from '../crypto';
import { wordsToBytes } from './words';

/** One key part: version, x, m, kit identifier, share, checksum. */
export const PART_BYTES = 55;
const VERSION = 1;
const KIT_ID_BYTES = 16;
const SHARE_BYTES = 32;
const CHECKED_BYTES = 51;
/** The 55 bytes in unpadded base64url. */
const CODE_LENGTH = 74;

export interface PartFields {
  x: number;
  m: number;
  kitId: Bytes;
  share: Bytes;
}

const checksum = async (bytes: Bytes) =>
  (await blake2b(bytes.subarray(0, CHECKED_BYTES), 32)).subarray(0, 4);

function incomplete(): CryptoError {
  return new CryptoError('BAD_PART', 'This is not a complete key part');
}

function typo(): CryptoError {
  return new CryptoError('BAD_CHECKSUM', 'This key part has a typo in it: please check it again');
}

export async function encodePart({ x, m, kitId, share }: PartFields): Promise<Bytes> {
  if (kitId.length !== KIT_ID_BYTES || share.length !== SHARE_BYTES) {
    throw new CryptoError('BAD_PART', 'Wrong kitId or share length');
  }
  const part = new Uint8Array(PART_BYTES);
  part.set([VERSION, x, m]);
  part.set(kitId, 3);
  part.set(share, 3 + KIT_ID_BYTES);
  part.set(await checksum(part), CHECKED_BYTES);
  return part;
}

export async function decodePart(bytes: Bytes): Promise<PartFields> {
  if (bytes.length !== PART_BYTES) throw incomplete();
  if (bytes[0] !== VERSION) {
    throw new CryptoError('BAD_PART', 'This key part is from an unsupported version');
  }
  const expected = await checksum(bytes);
  if (expected.some((byte, i) => byte !== bytes[CHECKED_BYTES + i])) throw typo();
  return {
    x: bytes[1]!,
    m: bytes[2]!,
    kitId: bytes.slice(3, 3 + KIT_ID_BYTES),
    share: bytes.slice(3 + KIT_ID_BYTES, CHECKED_BYTES),
  };
}

export function partCode(part: Bytes): string {
  return encodeB64u(part);
}

/**
 * Either written form. Text with white space is words; otherwise a code. A
 * full-length code that does not decode is a mistyped character, and is told
 * as a typo rather than as an encoding fault.
 */
export async function parsePart(text: string): Promise<PartFields> {
  const trimmed = text.trim();
  if (/\s/.test(trimmed)) return decodePart(wordsToBytes(trimmed));
  let bytes: Bytes;
  try {
    bytes = decodeB64u(trimmed);
  } catch {
    throw trimmed.length === CODE_LENGTH ? typo() : incomplete();
  }
  return decodePart(bytes);
}

/** Names a part to the service without revealing it. */
export async function partFingerprint({
  kitId,
  x,
  share,
}: Pick<PartFields, 'kitId' | 'x' | 'share'>): Promise<string> {
  const input = new Uint8Array(KIT_ID_BYTES + 1 + SHARE_BYTES);
  input.set(kitId);
  input[KIT_ID_BYTES] = x;
  input.set(share, KIT_ID_BYTES + 1);
  return encodeB64u(await blake2b(input, 32));
}
