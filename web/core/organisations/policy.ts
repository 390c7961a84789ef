// The character classes alone: the policy needs no word list.
import { characterClassNames, type CharacterClass } from '../generator/characterClasses';

/** What an organisation's policy binds, as every reader sees it after `normalisePolicy`. */
export interface PolicyRules {
  minLength: number;
  minWords: number;
  /** In the order lower, upper, digits, symbols. */
  requireClasses: CharacterClass[];
  clipClearSeconds: number;
  hibp: boolean;
  masterPasswordMinScore: number;
  exportAllowed: boolean;
  /** null: no limit. */
  maxDevices: number | null;
}

export interface Policy extends PolicyRules {
  /** 0: no policy. */
  version: number;
}

export const defaultPolicy: Readonly<PolicyRules> = Object.freeze({
  minLength: 0,
  minWords: 0,
  requireClasses: [],
  clipClearSeconds: 30,
  hibp: true,
  masterPasswordMinScore: 0,
  exportAllowed: true,
  maxDevices: null,
});

/** Inclusive bounds of the numeric members. */
export const policyBounds = {
  version: [1, 2147483647],
  minLength: [0, 128],
  minWords: [0, 20],
  clipClearSeconds: [10, 300],
  masterPasswordMinScore: [0, 4],
  maxDevices: [1, 1000],
} as const satisfies Record<string, readonly [number, number]>;

function bounded<D>(
  value: unknown,
  [low, high]: readonly [number, number],
  fallback: D,
): number | D {
  return Number.isInteger(value) && (value as number) >= low && (value as number) <= high
    ? (value as number)
    : fallback;
}

const flag = (value: unknown): boolean => (typeof value === 'boolean' ? value : true);

/** Any stored policy brought within bounds: a member out of range takes its default. */
export function normalisePolicy(raw: unknown): Policy {
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) {
    return { ...defaultPolicy, requireClasses: [], version: 0 };
  }
  const stored = raw as Partial<Record<keyof Policy, unknown>>;
  const classes = Array.isArray(stored.requireClasses) ? (stored.requireClasses as unknown[]) : [];
  return {
    version: bounded(stored.version, policyBounds.version, 0),
    minLength: bounded(stored.minLength, policyBounds.minLength, defaultPolicy.minLength),
    minWords: bounded(stored.minWords, policyBounds.minWords, defaultPolicy.minWords),
    requireClasses: characterClassNames.filter((name) => classes.includes(name)),
    clipClearSeconds: bounded(
      stored.clipClearSeconds,
      policyBounds.clipClearSeconds,
      defaultPolicy.clipClearSeconds,
    ),
    hibp: flag(stored.hibp),
    masterPasswordMinScore: bounded(
      stored.masterPasswordMinScore,
      policyBounds.masterPasswordMinScore,
      defaultPolicy.masterPasswordMinScore,
    ),
    exportAllowed: flag(stored.exportAllowed),
    maxDevices: bounded(stored.maxDevices, policyBounds.maxDevices, null),
  };
}
