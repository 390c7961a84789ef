import { describe, expect, it } from 'vitest';
import { decodeBase64, encodeBase64 } from './base64';

const bytesOf = (size: number) => Uint8Array.from({ length: size }, (_, i) => (i * 7 + 3) % 256);

describe('base64 of file contents', () => {
  it.each([0, 1, 2, 3, 32_766, 32_768, 65_536, 100_000])(
    '%i bytes are one standard base64 text that decodes back',
    (size) => {
      const bytes = bytesOf(size);
      const text = encodeBase64(bytes);
      expect(text).toBe(Buffer.from(bytes).toString('base64'));
      expect(decodeBase64(text)).toEqual(bytes);
    },
  );

  it.each([['abc'], ['ab=c'], ['a b='], ['QQ'], [42], ['////-___']])('refuses %j', (text) => {
    expect(() => decodeBase64(text)).toThrow(expect.objectContaining({ status: 400 }));
  });
});
