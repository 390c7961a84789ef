import {
  CryptoError,
  encodeB64u,
  openSealed,
  randomSource,
  sealToPublicKey,
  unwrapKey,
  wipeBytes,
  wrapKey,
  type BoxKeyPair,
  type Bytes,
} from '../crypto';
import { encodePart, parsePart, partCode, partFingerprint, type PartFields } from './parts';
import { combineShares, splitSecret, type RandomSource } from './shamir';
import { bytesToWords } from './words';

export const maxKitParts = 5;
const KIT_KEY_BYTES = 32;
const KIT_ID_BYTES = 16;

export interface KitPart {
  x: number;
  code: string;
  words: string[];
  fingerprint: string;
}

export interface NewKit {
  kitId: string;
  m: number;
  n: number;
  wrappedVmk: string;
  parts: KitPart[];
}

export interface PartDescription {
  x: number;
  m: number;
  kitId: string;
  fingerprint: string;
}

export class NotEnoughPartsError extends CryptoError {
  constructor(
    readonly need: number,
    readonly have: number,
  ) {
    super('NOT_ENOUGH_PARTS', `This kit needs ${need} key parts; ${have} given`);
  }
}

/**
 * Wraps the VMK under a fresh kit key and splits that key into n parts of
 * which any m open the kit. The kit key is wiped whatever happens.
 */
export async function createKit(
  vmk: Bytes,
  { m, n }: { m: number; n: number },
  random?: RandomSource,
): Promise<NewKit> {
  if (!(Number.isInteger(m) && Number.isInteger(n) && 2 <= m && m <= n && n <= maxKitParts)) {
    throw new CryptoError('BAD_THRESHOLD', `A kit needs 2 <= m <= n <= 5; got ${m} of ${n}`);
  }
  const draw = random ?? (await randomSource());
  const kitKey = draw(KIT_KEY_BYTES);
  try {
    const kitId = draw(KIT_ID_BYTES);
    const shares = splitSecret(kitKey, m, n, draw);
    const parts: KitPart[] = [];
    for (const { x, y } of shares) {
      const part = await encodePart({ x, m, kitId, share: y });
      parts.push({
        x,
        code: partCode(part),
        words: bytesToWords(part),
        fingerprint: await partFingerprint({ kitId, x, share: y }),
      });
      await wipeBytes(y);
    }
    const wrappedVmk = await wrapKey(vmk, kitKey);
    return { kitId: encodeB64u(kitId), m, n, wrappedVmk, parts };
  } finally {
    await wipeBytes(kitKey);
  }
}

export async function describePart(text: string): Promise<PartDescription> {
  const part = await parsePart(text);
  return {
    x: part.x,
    m: part.m,
    kitId: encodeB64u(part.kitId),
    fingerprint: await partFingerprint(part),
  };
}

function sameKit(a: Bytes, b: Bytes): boolean {
  return a.length === b.length && a.every((byte, i) => byte === b[i]);
}

/** Opens the VMK from written parts; only the first m parts given count. */
export async function combineParts(texts: readonly string[], wrappedVmk: string): Promise<Bytes> {
  const parts: PartFields[] = [];
  for (const text of texts) parts.push(await parsePart(text));
  const first = parts[0];
  if (!first) throw new CryptoError('NOT_ENOUGH_PARTS', 'No key parts were given');
  if (parts.some((part) => !sameKit(part.kitId, first.kitId))) {
    throw new CryptoError('MIXED_KITS', 'These key parts come from different emergency kits');
  }
  const seen = new Set<number>();
  for (const { x } of parts) {
    if (seen.has(x)) throw new CryptoError('DUPLICATE_PART', `Key part ${x} was entered twice`);
    seen.add(x);
  }
  if (parts.length < first.m) throw new NotEnoughPartsError(first.m, parts.length);
  const kitKey = combineShares(parts.slice(0, first.m).map(({ x, share }) => ({ x, y: share })));
  try {
    return await unwrapKey(wrappedVmk, kitKey);
  } catch (error) {
    if (error instanceof CryptoError && error.code === 'UNWRAP_FAILED') {
      throw new CryptoError(
        'KIT_REPLACED',
        'These key parts do not open this vault (the kit may have been re-issued)',
      );
    }
    throw error;
  } finally {
    await wipeBytes(kitKey);
    for (const part of parts) await wipeBytes(part.share);
  }
}

/** Carries the VMK to a nominated partner. */
export async function sealVmkTo(vmk: Bytes, publicKey: string): Promise<string> {
  return sealToPublicKey(publicKey, vmk);
}

export async function openSealedVmk(sealed: string, keyPair: BoxKeyPair): Promise<Bytes> {
  return openSealed(sealed, keyPair);
}
