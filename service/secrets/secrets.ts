import { createCipheriv, createDecipheriv, createHmac, hkdfSync, randomBytes } from 'node:crypto';

export interface Secrets {
  /** AES-256-GCM: 12-byte IV, 16-byte tag, then the ciphertext; `ad` binds it to its place. */
  seal(plain: Buffer, ad: string): Buffer;
  open(sealed: Buffer, ad: string): Buffer;
  /** HMAC-SHA-256 under a key of its own for each purpose. */
  mac(purpose: string, data: string): Buffer;
}

function subkey(serviceKey: Buffer, purpose: string): Buffer {
  return Buffer.from(
    hkdfSync('sha256', serviceKey, Buffer.alloc(0), `tessalock-service ${purpose}`, 32),
  );
}

export function createSecrets(serviceKey: Buffer): Secrets {
  const sealKey = subkey(serviceKey, 'seal');
  return {
    seal(plain, ad) {
      const iv = randomBytes(12);
      const cipher = createCipheriv('aes-256-gcm', sealKey, iv).setAAD(Buffer.from(ad));
      const body = Buffer.concat([cipher.update(plain), cipher.final()]);
      return Buffer.concat([iv, cipher.getAuthTag(), body]);
    },
    open(sealed, ad) {
      const decipher = createDecipheriv('aes-256-gcm', sealKey, sealed.subarray(0, 12)).setAAD(
        Buffer.from(ad),
      );
      decipher.setAuthTag(sealed.subarray(12, 28));
      return Buffer.concat([decipher.update(sealed.subarray(28)), decipher.final()]);
    },
    mac(purpose, data) {
      return createHmac('sha256', subkey(serviceKey, `mac ${purpose}`))
        .update(data)
        .digest();
    },
  };
}
