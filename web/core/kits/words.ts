import { wordlist } from '@scure/bip39/wordlists/english.js';
import { CryptoError, type Bytes } from '../crypto';

/**
 * Bytes written as words of the BIP-39 English list: 11 bits a word, most
 * significant bit first. The list is unique in its first four letters, so a
 * word may be typed cut to four letters or with extra letters after them.
 */
export const WORD_LIST: readonly string[] = wordlist;

const byWord = new Map(WORD_LIST.map((word, index) => [word, index]));
const byPrefix = new Map(WORD_LIST.map((word, index) => [word.slice(0, 4), index]));

export function wordCount(byteCount: number): number {
  return Math.ceil((byteCount * 8) / 11);
}

/** The last group is padded with zero bits on the right. */
export function bytesToWords(bytes: Bytes): string[] {
  const words: string[] = [];
  let bits = 0;
  let count = 0;
  for (const byte of bytes) {
    bits = ((bits << 8) | byte) & 0xfffff;
    count += 8;
    if (count >= 11) {
      count -= 11;
      words.push(WORD_LIST[(bits >> count) & 0x7ff]!);
    }
  }
  if (count > 0) words.push(WORD_LIST[(bits << (11 - count)) & 0x7ff]!);
  return words;
}

export class UnknownWordError extends CryptoError {
  constructor(
    readonly position: number,
    word: string,
  ) {
    super('UNKNOWN_WORD', `Word ${position} ("${word}") is not in the word list`);
  }
}

function wordIndex(word: string, position: number): number {
  const whole = byWord.get(word);
  if (whole !== undefined) return whole;
  const short = word.length >= 4 ? byPrefix.get(word.slice(0, 4)) : undefined;
  if (short === undefined) throw new UnknownWordError(position, word);
  return short;
}

/** Anything other than the letters a to z separates words, so numbered rows can be typed as printed. */
export function wordsToBytes(text: string, byteCount = 55): Bytes {
  const words = text
    .toLowerCase()
    .split(/[^a-z]+/)
    .filter((word) => word !== '');
  const expected = wordCount(byteCount);
  if (words.length !== expected) {
    throw new CryptoError('WRONG_WORD_COUNT', `Expected ${expected} words, got ${words.length}`);
  }
  const bytes = new Uint8Array(byteCount);
  let bits = 0;
  let count = 0;
  let out = 0;
  words.forEach((word, i) => {
    bits = ((bits << 11) | wordIndex(word, i + 1)) & 0x7ffff;
    count += 11;
    while (count >= 8 && out < byteCount) {
      count -= 8;
      bytes[out++] = (bits >> count) & 0xff;
    }
  });
  return bytes;
}
