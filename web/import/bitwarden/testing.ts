import { createCipheriv, createHash, createHmac, pbkdf2Sync, randomBytes } from 'node:crypto';
import { argon2id } from 'hash-wasm';
import type { Argon2Function } from '../readerKit/argon2';

/** hash-wasm called directly, apart from the reader's own wrapper. */
const fixtureArgon2: Argon2Function = ({
  password,
  salt,
  iterations,
  memoryKiB,
  parallelism,
  hashLength,
}) =>
  argon2id({
    password,
    salt,
    iterations,
    memorySize: memoryKiB,
    parallelism,
    hashLength,
    outputType: 'binary',
  });

export type FixtureKdf =
  | { kdfType: 0; kdfIterations: number }
  | { kdfType: 1; kdfIterations: number; kdfMemory: number; kdfParallelism: number };

const expand = (key: Buffer, info: string) =>
  createHmac('sha256', key)
    .update(Buffer.concat([Buffer.from(info), Buffer.from([1])]))
    .digest();

async function masterKey(
  password: string,
  salt: string,
  kdf: FixtureKdf,
  argon2: Argon2Function,
): Promise<Buffer> {
  if (kdf.kdfType === 0) return pbkdf2Sync(password, salt, kdf.kdfIterations, 32, 'sha256');
  return Buffer.from(
    await argon2({
      variant: 'argon2id',
      password: Buffer.from(password),
      salt: createHash('sha256').update(salt).digest(),
      iterations: kdf.kdfIterations,
      memoryKiB: kdf.kdfMemory * 1024,
      parallelism: kdf.kdfParallelism,
      hashLength: 32,
    }),
  );
}

/** Encrypts text the way a password-protected export does. */
export function encryptValue(text: string, enc: Buffer, mac: Buffer): string {
  const iv = randomBytes(16);
  const cipher = createCipheriv('aes-256-cbc', enc, iv);
  const ciphertext = Buffer.concat([cipher.update(text, 'utf8'), cipher.final()]);
  const tag = createHmac('sha256', mac)
    .update(Buffer.concat([iv, ciphertext]))
    .digest();
  return `2.${iv.toString('base64')}|${ciphertext.toString('base64')}|${tag.toString('base64')}`;
}

/** A password-protected export of `plain`, made independently of the reader. */
export async function protectedExport(
  plain: unknown,
  password: string,
  kdf: FixtureKdf = { kdfType: 0, kdfIterations: 5000 },
  {
    salt = 'c2FsdHktc2FsdA==',
    argon2 = fixtureArgon2,
  }: { salt?: string; argon2?: Argon2Function } = {},
): Promise<Record<string, unknown>> {
  const master = await masterKey(password, salt, kdf, argon2);
  const enc = expand(master, 'enc');
  const mac = expand(master, 'mac');
  return {
    encrypted: true,
    passwordProtected: true,
    salt,
    ...kdf,
    encKeyValidation_DO_NOT_EDIT: encryptValue(randomBytes(8).toString('hex'), enc, mac),
    data: encryptValue(JSON.stringify(plain), enc, mac),
  };
}
