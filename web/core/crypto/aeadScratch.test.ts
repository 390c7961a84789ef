import { describe, expect, it, vi } from 'vitest';
import { openJson, sealJsonText } from './aead';
import { decodeB64u, encodeB64u, fromUtf8, randomKey, utf8 } from './encoding';
import { sodium } from './sodium';

const values = [
  ['a short value', { title: 'Bank', note: 'ünïcødé ✓ 🔑' }],
  ['a value longer than the scratch area', { note: 'x'.repeat(40_000) }],
] as const;

describe('sealing and opening in libsodium memory', () => {
  it.each(values)('%s agrees with libsodium’s own calls both ways', async (_case, value) => {
    const s = await sodium();
    const key = await randomKey();
    const [, nonce, sealed] = sealJsonText(s, key, 'cache:item-1', JSON.stringify(value)).split(
      '.',
    );
    const plain = s.crypto_aead_xchacha20poly1305_ietf_decrypt(
      null,
      decodeB64u(sealed!),
      utf8('cache:item-1'),
      decodeB64u(nonce!),
      key,
    );
    expect(JSON.parse(fromUtf8(plain))).toEqual(value);

    const ownNonce = s.randombytes_buf(24);
    const own = s.crypto_aead_xchacha20poly1305_ietf_encrypt(
      utf8(JSON.stringify(value)),
      utf8('cache:item-1'),
      null,
      ownNonce,
      key,
    );
    const text = `v1.${encodeB64u(ownNonce)}.${encodeB64u(own)}`;
    expect(openJson(s, key, 'cache:item-1', text)).toEqual(value);
    expect(() => openJson(s, key, 'cache:item-2', text)).toThrow(/could not be decrypted/);
  });

  it('wipes the text and the key from libsodium memory', async () => {
    const s = await sodium();
    const key = new Uint8Array(32).fill(0xa5);
    // libsodium itself keeps the last partial block of a text on its stack: look for the start.
    const marker = Array.from({ length: 40 }, (_, at) => `m${at}`).join('-');
    const text = sealJsonText(s, key, 'a', JSON.stringify(marker));
    expect(openJson(s, key, 'a', text)).toBe(marker);
    const heap = new TextDecoder('latin1').decode(
      (s as unknown as { libsodium: { HEAPU8: Uint8Array } }).libsodium.HEAPU8,
    );
    expect(heap).not.toContain(marker.slice(0, 64));
    expect(heap).not.toContain('\u00a5'.repeat(32));
  });

  it('goes the ordinary way when libsodium does not show its compiled module', async () => {
    vi.resetModules();
    const fresh = await import('./aead');
    const s = await sodium();
    const hidden = { ...s, libsodium: undefined } as unknown as typeof s;
    const key = await randomKey();
    const text = fresh.sealJsonText(hidden, key, 'cache:item-1', JSON.stringify({ title: 'Bank' }));
    expect(fresh.openJson(hidden, key, 'cache:item-1', text)).toEqual({ title: 'Bank' });
    expect(openJson(s, key, 'cache:item-1', text)).toEqual({ title: 'Bank' });
  });
});
