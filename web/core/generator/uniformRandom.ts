import { sodium } from '../crypto';

/** A draw of a whole number in [0, n), uniform and unbiased. */
export type UniformRandom = (n: number) => number;

/** libsodium's uniform random source: the generator's only source of randomness. */
export async function uniformRandom(): Promise<UniformRandom> {
  const s = await sodium();
  return (n) => s.randombytes_uniform(n);
}
