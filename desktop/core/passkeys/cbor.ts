// The little CBOR the authenticator's records need: integers, byte strings,
// UTF-8 texts and maps kept in insertion order.

export type CborValue = number | Uint8Array | string | Map<number | string, CborValue>;

function head(major: number, length: number): number[] {
  const type = major << 5;
  if (length < 24) return [type | length];
  if (length < 0x100) return [type | 24, length];
  if (length < 0x10000) return [type | 25, length >> 8, length & 0xff];
  if (length <= 0xffffffff)
    return [
      type | 26,
      (length >>> 24) & 0xff,
      (length >> 16) & 0xff,
      (length >> 8) & 0xff,
      length & 0xff,
    ];
  throw new RangeError('too long for this encoder');
}

function encodeInto(value: CborValue, out: number[]): void {
  if (typeof value === 'number') {
    if (!Number.isInteger(value)) throw new TypeError('only integers are encoded');
    if (value >= 0) out.push(...head(0, value));
    else out.push(...head(1, -1 - value));
  } else if (typeof value === 'string') {
    const bytes = new TextEncoder().encode(value);
    out.push(...head(3, bytes.length), ...bytes);
  } else if (value instanceof Uint8Array) {
    out.push(...head(2, value.length));
    for (const byte of value) out.push(byte);
  } else {
    out.push(...head(5, value.size));
    for (const [key, entry] of value) {
      encodeInto(key, out);
      encodeInto(entry, out);
    }
  }
}

export function cborEncode(value: CborValue): Uint8Array<ArrayBuffer> {
  const out: number[] = [];
  encodeInto(value, out);
  return Uint8Array.from(out);
}
