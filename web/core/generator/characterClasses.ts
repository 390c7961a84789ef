/** The kinds of character a password can draw from, in pool order. */
export const characterClasses = {
  lower: 'abcdefghijklmnopqrstuvwxyz',
  upper: 'ABCDEFGHIJKLMNOPQRSTUVWXYZ',
  digits: '0123456789',
  symbols: '!#$%&*+-=?@^_',
} as const;

export type CharacterClass = keyof typeof characterClasses;

export const characterClassNames = Object.keys(characterClasses) as CharacterClass[];

/** Characters easily mistaken for one another, left out on request. */
export const lookAlikes = 'Il1O0o';
