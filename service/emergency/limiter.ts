import { HttpError } from '../http/errors';

/** At most `max` tries per key in any `windowMs`; more are refused with 429 "rate_limited". */
export function createLimiter(max: number, windowMs: number, now: () => number) {
  const tries = new Map<string, number[]>();
  return (key: string): void => {
    const recent = (tries.get(key) ?? []).filter((time) => time > now() - windowMs);
    if (recent.length >= max) throw new HttpError(429, 'rate_limited');
    tries.set(key, [...recent, now()]);
  };
}
