/** One field of a protocol-buffers message: a varint, or the bytes of a length-delimited field. */
export type WireField = { number: number; varint: bigint } | { number: number; bytes: Uint8Array };

// 64 bits in 7-bit groups; negative 32-bit values are written sign-extended, so they take all 10.
const maxVarintBytes = 10;

/**
 * Reads the top-level fields of a message, skipping fixed-width ones. Throws `damaged()` on a
 * truncated value or a wire type that is not 0, 1, 2 or 5.
 */
export function readWireFields(bytes: Uint8Array, damaged: () => Error): WireField[] {
  let at = 0;
  const varint = (): bigint => {
    let value = 0n;
    for (let i = 0; i < maxVarintBytes; i++) {
      const byte = bytes[at++];
      if (byte === undefined) throw damaged();
      value |= BigInt(byte & 0x7f) << BigInt(7 * i);
      if (byte < 0x80) return BigInt.asUintN(64, value);
    }
    throw damaged();
  };
  const skip = (length: bigint): number => {
    if (length > BigInt(bytes.length - at)) throw damaged();
    at += Number(length);
    return at;
  };
  const fields: WireField[] = [];
  while (at < bytes.length) {
    const tag = varint();
    const number = Number(tag >> 3n);
    switch (Number(tag & 7n)) {
      case 0:
        fields.push({ number, varint: varint() });
        break;
      case 1:
        skip(8n);
        break;
      case 2: {
        const length = varint();
        const start = at;
        fields.push({ number, bytes: bytes.subarray(start, skip(length)) });
        break;
      }
      case 5:
        skip(4n);
        break;
      default:
        throw damaged();
    }
  }
  return fields;
}

/** Every length-delimited value of a repeated field, in order. */
export function repeatedBytes(fields: readonly WireField[], number: number): Uint8Array[] {
  return fields.flatMap((f) => (f.number === number && 'bytes' in f ? [f.bytes] : []));
}

/** The last length-delimited value of that field. */
export function bytesField(fields: readonly WireField[], number: number): Uint8Array | undefined {
  return repeatedBytes(fields, number).at(-1);
}

/** The last varint of that field, as the 32-bit signed integer it was written from. */
export function int32Field(fields: readonly WireField[], number: number): number | undefined {
  const value = fields
    .flatMap((f) => (f.number === number && 'varint' in f ? [f.varint] : []))
    .at(-1);
  return value === undefined ? undefined : Number(BigInt.asIntN(32, value));
}
