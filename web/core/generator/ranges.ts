/** Allowed sizes and their defaults. */
export const passwordLengthRange = { min: 8, max: 128, default: 20 } as const;

export const passphraseWordsRange = { min: 3, max: 20, default: 5 } as const;
