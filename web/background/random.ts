/** The scene's one random source: a linear congruential generator with a fixed seed. */
export type Random = () => number;

export const RANDOM_SEED = 23;

/** x ← (x × 1664525 + 1013904223) mod 2³², returning x / 2³² in [0, 1). */
export function createRandom(seed = RANDOM_SEED): Random {
  let state = seed >>> 0;
  const random = () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 4294967296;
  };
  return random;
}

/** The raw states behind the first `count` values, for checking the generator. */
export function randomStates(count: number, seed = RANDOM_SEED): number[] {
  const random = createRandom(seed);
  return Array.from({ length: count }, () => Math.round(random() * 4294967296));
}
