// The web code's share of the benchmark, bundled once and run in Node and in Chromium.
import {
  chunkSize,
  defaultKdf,
  derivePasswordKeys,
  fileEncryptor,
  newKdf,
  randomKey,
} from '../../web/core/crypto';

/** How much is encrypted (chunks of `chunkSize`) and how often each measure is taken (the best counts). */
export interface Workload {
  chunkCount: number;
  rounds: number;
}

async function encryptSeconds(chunk: Uint8Array, chunkCount: number): Promise<number> {
  const key = await randomKey();
  const start = performance.now();
  const encryptor = await fileEncryptor(key);
  for (let i = 0; i < chunkCount; i++) encryptor.push(chunk, i + 1 === chunkCount);
  return (performance.now() - start) / 1000;
}

async function deriveSeconds(): Promise<number> {
  const record = await newKdf(defaultKdf);
  const start = performance.now();
  await derivePasswordKeys('correct horse battery staple', record);
  return (performance.now() - start) / 1000;
}

export async function run({
  chunkCount,
  rounds,
}: Workload): Promise<{ encryptMiBps: number; argon2idMs: number }> {
  const chunk = Uint8Array.from({ length: chunkSize }, (_, i) => (i * 7) & 0xff);
  let encrypt = Infinity;
  let derive = Infinity;
  for (let i = 0; i < rounds; i++) {
    encrypt = Math.min(encrypt, await encryptSeconds(chunk, chunkCount));
    derive = Math.min(derive, await deriveSeconds());
  }
  return { encryptMiBps: (chunkCount * chunkSize) / 1048576 / encrypt, argon2idMs: derive * 1000 };
}
