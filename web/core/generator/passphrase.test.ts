import { describe, expect, it } from 'vitest';
import { generatePassphrase } from './passphrase';
import { wordList } from './wordList';

const words = new Set(wordList);
const wordBits = Math.log2(7776);

describe('generatePassphrase', () => {
  it('by default is 5 listed words joined by "-" with 64.6 bits', async () => {
    const { passphrase, entropyBits } = await generatePassphrase();
    // Four listed words hold a hyphen themselves, so split on the list rather than on "-".
    expect(passphrase).toMatch(
      new RegExp(`^(${wordList.join('|')})(-(${wordList.join('|')})){4}$`),
    );
    expect(entropyBits).toBeCloseTo(64.62, 2);
    expect(entropyBits).toBe(5 * wordBits);
  });

  it('capitalises and appends a digit to one word', async () => {
    const { passphrase, entropyBits } = await generatePassphrase({
      words: 4,
      separator: ' ',
      capitalise: true,
      addNumber: true,
    });
    const parts = passphrase.split(' ');
    expect(parts).toHaveLength(4);
    expect(parts.filter((part) => /\d$/.test(part))).toHaveLength(1);
    for (const part of parts) {
      expect(part[0]).toMatch(/[A-Z]/);
      expect(words.has(part.replace(/\d$/, '').toLowerCase())).toBe(true);
    }
    expect(entropyBits).toBeCloseTo(4 * wordBits + Math.log2(10) + Math.log2(4), 12);
  });

  it('adds log2(10) + log2(words) bits for the number', async () => {
    const { entropyBits } = await generatePassphrase({ addNumber: true });
    expect(entropyBits).toBeCloseTo(64.62 + 3.32 + 2.32, 1);
  });

  it('raises the word count to the policy minimum', async () => {
    const { passphrase } = await generatePassphrase({ words: 3, separator: '.' }, { minWords: 7 });
    expect(passphrase.split('.')).toHaveLength(7);
  });

  it.each([2, 21, 4.5])('refuses %s words', async (count) => {
    await expect(generatePassphrase({ words: count })).rejects.toMatchObject({
      code: 'BAD_OPTIONS',
      message: 'Use 3-20 words',
    });
  });

  it('checks the policy first', async () => {
    await expect(generatePassphrase({}, { minWords: -2 })).rejects.toThrow(
      'Policy minimums must be whole numbers',
    );
  });
});
