// Protocol-buffers writing for tests, as an exporting app does it.

function varint(value: bigint): number[] {
  let rest = BigInt.asUintN(64, value);
  const out: number[] = [];
  do {
    const low = Number(rest & 0x7fn);
    rest >>= 7n;
    out.push(rest ? low | 0x80 : low);
  } while (rest);
  return out;
}

export function writeVarint(number: number, value: number | bigint): number[] {
  return [...varint(BigInt(number << 3)), ...varint(BigInt(value))];
}

export function writeBytes(number: number, value: string | Uint8Array | number[]): number[] {
  const bytes = typeof value === 'string' ? [...new TextEncoder().encode(value)] : [...value];
  return [...varint(BigInt((number << 3) | 2)), ...varint(BigInt(bytes.length)), ...bytes];
}

export function writeFixed(number: number, width: 4 | 8): number[] {
  return [
    ...varint(BigInt((number << 3) | (width === 8 ? 1 : 5))),
    ...new Array<number>(width).fill(0xab),
  ];
}

export function migrationLink(message: number[]): string {
  return `otpauth-migration://offline?data=${encodeURIComponent(btoa(String.fromCharCode(...message)))}`;
}
