// A reproducible mix of the passwords people keep, for comparing strength
// estimates: random strings, dictionary words with look-alike characters,
// digits and capitals, passphrases, keyboard walks, dates and common
// passwords as they stand or reversed; random strings of other alphabets;
// and passwords at the edges of the dictionary matchers.
import * as common from '@zxcvbn-ts/language-common';
import * as english from '@zxcvbn-ts/language-en';

/** A small deterministic generator (mulberry32). */
function random(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const lookAlikes: Record<string, string[]> = {
  a: ['4', '@'],
  b: ['8'],
  e: ['3'],
  g: ['9', '6'],
  i: ['1', '!', '|'],
  l: ['1', '|', '7'],
  o: ['0'],
  s: ['$', '5'],
  t: ['7', '+'],
  z: ['2'],
};
const charsets = [
  'abcdefghijklmnopqrstuvwxyz',
  'abcdefghijklmnopqrstuvwxyz0123456789',
  'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789',
  'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$%^&*()-_=+[]{};:,.?/',
  '0123456789',
];
const walks = ['qwerty', 'asdfgh', 'zxcvbn', '1qaz2wsx', 'qazwsx', '123456', 'poiuyt', '!@#$%^'];
const separators = ['', '-', '.', '_', ' ', '1', '!'];

/** `count` passwords, the same ones for the same seed. */
export function passwordCorpus(count: number, seed = 1): string[] {
  const next = random(seed);
  const pick = <T>(list: readonly T[]): T => list[Math.floor(next() * list.length)]!;
  const int = (below: number) => Math.floor(next() * below);
  const words = [
    english.dictionary['commonWords-en'],
    english.dictionary['firstnames-en'],
    english.dictionary['lastnames-en'],
    english.dictionary['wikipedia-en'],
    common.dictionary['passwords-common'],
    common.dictionary['diceware-common'],
  ] as string[][];
  const word = () => String(pick(pick(words)).slice(0, 12));
  const capitalised = (text: string) =>
    next() < 0.5 ? text : text.charAt(0).toUpperCase() + text.slice(1);
  const disguised = (text: string) => {
    const share = next();
    return [...text]
      .map((char) => (lookAlikes[char] && next() < share ? pick(lookAlikes[char]) : char))
      .join('');
  };
  const suffix = () =>
    pick(['', '', String(int(100)), String(1950 + int(80)), '!', '123', '?', String(int(10))]);
  const kinds: (() => string)[] = [
    () => Array.from({ length: 6 + int(19) }, () => pick([...pick(charsets)])).join(''),
    () => disguised(capitalised(word())) + suffix(),
    () => disguised(word()) + pick(separators) + disguised(word()) + suffix(),
    () =>
      Array.from({ length: 2 + int(3) }, () => capitalised(word())).join(pick(separators)) +
      suffix(),
    () => capitalised(pick(walks)) + suffix() + (next() < 0.3 ? pick(walks) : ''),
    () =>
      [1 + int(28), 1 + int(12), 1940 + int(85)]
        .map((part) => String(part).padStart(2, '0'))
        .join(pick(['', '/', '.', '-'])),
    () => {
      const password = pick(common.dictionary['passwords-common'] as string[]);
      return next() < 0.3 ? [...password].reverse().join('') : disguised(password) + suffix();
    },
    () => pick(walks).repeat(1 + int(3)) + (next() < 0.5 ? 'abc' : 'xyz'),
  ];
  return Array.from({ length: count }, () => pick(kinds)());
}

const alphabets = [
  'abcdefghijklmnopqrstuvwxyz',
  'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789',
  '!"#$%&\'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~',
  'aeio4301!|$5@7+ls',
  'İıßÄäÖöÜüéçñøåΣσςДжЯ日本語😀🔑',
];

/** The printable ASCII characters but the space. */
export const printable = Array.from({ length: 94 }, (_, i) => String.fromCharCode(33 + i)).join('');

export interface RandomStringOptions {
  shortest?: number;
  longest: number;
  seed?: number;
  /** The alphabets taken in turn; by default several, look-alikes and non-ASCII included. */
  alphabets?: readonly string[];
}

/** `count` random strings, the same ones for the same seed. */
export function randomStrings(
  count: number,
  { shortest = 1, longest, seed = 1, alphabets: pool = alphabets }: RandomStringOptions,
): string[] {
  const next = random(seed);
  return Array.from({ length: count }, (_, n) => {
    const alphabet = [...pool[n % pool.length]!];
    const length = shortest + Math.floor(next() * (longest - shortest + 1));
    return Array.from({ length }, () => alphabet[Math.floor(next() * alphabet.length)]).join('');
  });
}

/**
 * Passwords at the dictionary matchers' edges: whole-password words, keys every
 * object has, look-alike runs and case mappings that change a length.
 */
export const awkwardPasswords = [
  '',
  'a',
  '4',
  'password',
  'P4$$w0rd',
  'p@55w0rd1!',
  'constructor',
  'Constructor2024!',
  'c0nstruct0r',
  '__proto__',
  'rotcurtsnoc',
  'İstanbul1',
  'İİİpassword',
  'PASSİWORD',
  'ǅemal',
  'onetwothree',
  'MondayTuesdayWednesday',
  'north-east-south-west',
  'drowssap',
  '13/05/1987',
  '19870513',
  'qwertyuiop',
  '1qaz2wsx3edc',
  'zxcvbnm,./',
  'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa',
  'abcabcabcabc',
  '!!!!!!!!',
  'correcthorsebatterystaple',
  'tr0ub4dor&3',
  '|<!||3r',
  '1|1|1|1|1|1|1|1|',
];
