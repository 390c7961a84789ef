import { describe, expect, it } from 'vitest';
import { CryptoError, decodeB64u, randomKey } from '../crypto';
import { errorMessage } from '../errors';
import { combineParts, createKit, describePart, type NewKit } from './kit';
import { decodePart, encodePart, parsePart, partCode } from './parts';
import { bytesToWords, WORD_LIST, wordsToBytes } from './words';

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';

async function newKit(m: number, n: number): Promise<{ vmk: Uint8Array; kit: NewKit }> {
  const vmk = await randomKey();
  return { vmk, kit: await createKit(vmk, { m, n }) };
}

function subsets<T>(items: readonly T[], count: number): T[][] {
  if (count === 0) return [[]];
  return items.flatMap((item, i) =>
    subsets(items.slice(i + 1), count - 1).map((rest) => [item, ...rest]),
  );
}

async function failure(run: () => Promise<unknown>): Promise<CryptoError> {
  try {
    await run();
  } catch (error) {
    expect(error).toBeInstanceOf(CryptoError);
    return error as CryptoError;
  }
  throw new Error('expected a failure');
}

describe('words', () => {
  it('round-trips random bytes of several lengths', () => {
    for (const length of [1, 16, 32, 55, 64]) {
      const bytes = crypto.getRandomValues(new Uint8Array(length));
      const words = bytesToWords(bytes);
      expect(words).toHaveLength(Math.ceil((length * 8) / 11));
      expect(wordsToBytes(words.join(' '), length)).toEqual(bytes);
    }
  });

  it('uses the BIP-39 English list', () => {
    expect(WORD_LIST).toHaveLength(2048);
    expect([WORD_LIST[0], WORD_LIST[2047]]).toEqual(['abandon', 'zoo']);
    expect(bytesToWords(new Uint8Array(2))).toEqual(['abandon', 'abandon']);
    expect(bytesToWords(Uint8Array.of(0xff, 0xff))).toEqual(['zoo', 'way']);
  });

  it('reads three-letter list words whole and refuses other short words', () => {
    const act = WORD_LIST.indexOf('act');
    const words = Array.from({ length: 40 }, () => 'abandon');
    words[3] = 'act';
    expect(wordsToBytes(words.join(' '))).toEqual(
      wordsToBytes([...words.slice(0, 3), WORD_LIST[act]!, ...words.slice(4)].join(' ')),
    );
    words[3] = 'abc';
    expect(() => wordsToBytes(words.join(' '))).toThrow(
      expect.objectContaining({
        code: 'UNKNOWN_WORD',
        message: 'Word 4 ("abc") is not in the word list',
        position: 4,
      }),
    );
  });
});

describe('key parts', () => {
  it('round-trips words and code for random parts', async () => {
    for (let i = 0; i < 20; i++) {
      const fields = {
        x: 1 + (i % 5),
        m: 2 + (i % 4),
        kitId: crypto.getRandomValues(new Uint8Array(16)),
        share: crypto.getRandomValues(new Uint8Array(32)),
      };
      const part = await encodePart(fields);
      expect(part).toHaveLength(55);
      const code = partCode(part);
      expect(code).toHaveLength(74);
      expect(await parsePart(code)).toEqual(fields);
      expect(await parsePart(bytesToWords(part).join(' '))).toEqual(fields);
      expect(await decodePart(part)).toEqual(fields);
    }
  });

  it('accepts the printed forms of the words', async () => {
    const { kit } = await newKit(2, 3);
    const words = kit.parts[0]!.words;
    const expected = await parsePart(kit.parts[0]!.code);
    for (const typed of [
      words.join(' ').toUpperCase(),
      words.map((word, i) => `${i + 1}. ${word}`).join('\n'),
      words.map((word) => word.slice(0, 4)).join(', '),
      words.map((word) => (word.length >= 4 ? `${word}xyz` : word)).join('  '),
    ]) {
      expect(await parsePart(typed)).toEqual(expected);
    }
  });

  it('refuses a kit identifier or share of the wrong length', async () => {
    const error = await failure(() =>
      encodePart({ x: 1, m: 2, kitId: new Uint8Array(15), share: new Uint8Array(32) }),
    );
    expect([error.code, error.message]).toEqual(['BAD_PART', 'Wrong kitId or share length']);
  });

  it('tells a changed code character as a typo, or the version when it reaches the first byte', async () => {
    const { kit } = await newKit(2, 3);
    const code = kit.parts[1]!.code;
    for (let at = 0; at < code.length; at++) {
      const old = ALPHABET.indexOf(code[at]!);
      for (const letter of ALPHABET) {
        if (letter === code[at]) continue;
        const changed = code.slice(0, at) + letter + code.slice(at + 1);
        const reachesVersion = at === 0 || (at === 1 && ALPHABET.indexOf(letter) >> 4 !== old >> 4);
        const error = await failure(() => parsePart(changed));
        expect(error.code).toBe(reachesVersion ? 'BAD_PART' : 'BAD_CHECKSUM');
      }
    }
  });

  it('tells a changed word as a typo, or the version when it reaches the first byte', async () => {
    const { kit } = await newKit(2, 3);
    const words = kit.parts[0]!.words;
    // Word 1 carries the version byte in its top 8 bits and 3 bits of the index.
    for (const [at, flip, code] of [
      ...Array.from(
        { length: 40 },
        (_, at) => [at, 0x400, at === 0 ? 'BAD_PART' : 'BAD_CHECKSUM'] as const,
      ),
      [0, 0x001, 'BAD_CHECKSUM'] as const,
    ]) {
      const changed = words.slice();
      changed[at] = WORD_LIST[WORD_LIST.indexOf(words[at]!) ^ flip]!;
      const error = await failure(() => parsePart(changed.join(' ')));
      expect(error.code).toBe(code);
    }
  });
});

describe('failures in check order', async () => {
  const { vmk, kit } = await newKit(2, 3);
  const other = await newKit(2, 3);
  const reissued = await createKit(vmk, { m: 2, n: 3 });
  const [one, two] = kit.parts.map((part) => part.code);
  const words = kit.parts[0]!.words;
  const changedWord = [
    ...words.slice(0, 5),
    words[5] === 'zoo' ? 'abandon' : 'zoo',
    ...words.slice(6),
  ];
  const badChar = one!.slice(0, 73) + (one!.endsWith('A') ? 'B' : 'A');
  const truncated = one!.slice(0, 73);

  const cases: [string, string[], string, string, string][] = [
    [
      '39 words',
      [words.slice(1).join(' ')],
      'WRONG_WORD_COUNT',
      'Expected 40 words, got 39',
      'A key part is 40 words (or one long code). Expected 40 words, got 39',
    ],
    [
      '41 words',
      [[...words, 'zoo'].join(' ')],
      'WRONG_WORD_COUNT',
      'Expected 40 words, got 41',
      'A key part is 40 words (or one long code). Expected 40 words, got 41',
    ],
    [
      'an unknown word',
      [[...words.slice(0, 7), 'qqqq', ...words.slice(8)].join(' ')],
      'UNKNOWN_WORD',
      'Word 8 ("qqqq") is not in the word list',
      'Word 8 ("qqqq") is not in the word list',
    ],
    [
      'a changed word',
      [changedWord.join(' ')],
      'BAD_CHECKSUM',
      'This key part has a typo in it: please check it again',
      'That key part has a typo in it. Check each word again.',
    ],
    [
      'a mistyped last code character',
      [badChar],
      'BAD_CHECKSUM',
      'This key part has a typo in it: please check it again',
      'That key part has a typo in it. Check each word again.',
    ],
    [
      'a code with "/" in it',
      [`${one!.slice(0, 30)}/${one!.slice(31)}`],
      'BAD_CHECKSUM',
      'This key part has a typo in it: please check it again',
      'That key part has a typo in it. Check each word again.',
    ],
    [
      'a short code',
      [truncated],
      'BAD_PART',
      'This is not a complete key part',
      'That is not a complete key part.',
    ],
    [
      'a single word',
      ['abandon'],
      'BAD_PART',
      'This is not a complete key part',
      'That is not a complete key part.',
    ],
    [
      'pasted garbage',
      ['%%% <script> ==='],
      'WRONG_WORD_COUNT',
      'Expected 40 words, got 1',
      'A key part is 40 words (or one long code). Expected 40 words, got 1',
    ],
    ['nothing', [], 'NOT_ENOUGH_PARTS', 'No key parts were given', 'No key parts were given'],
    [
      'parts of two kits',
      [one!, two!, other.kit.parts[2]!.code],
      'MIXED_KITS',
      'These key parts come from different emergency kits',
      'These key parts come from different emergency kits.',
    ],
    [
      'the same part as words and code',
      [words.join(' '), one!],
      'DUPLICATE_PART',
      'Key part 1 was entered twice',
      'The same key part was entered twice.',
    ],
    [
      'too few parts',
      [two!],
      'NOT_ENOUGH_PARTS',
      'This kit needs 2 key parts; 1 given',
      'This kit needs 2 key parts; 1 given',
    ],
    [
      'parts of the kit before a re-issue',
      [one!, two!],
      'KIT_REPLACED',
      'These key parts do not open this vault (the kit may have been re-issued)',
      'These key parts no longer open this vault: the owner issued a new kit.',
    ],
  ];

  it.each(cases)('%s', async (_, texts, code, message, sentence) => {
    const error = await failure(() => combineParts(texts, reissued.wrappedVmk));
    expect([error.code, error.message, errorMessage(error)]).toEqual([code, message, sentence]);
  });

  it('reports what is needed and what was given', async () => {
    const error = await failure(() => combineParts([two!], kit.wrappedVmk));
    expect(error).toMatchObject({ need: 2, have: 1 });
  });
});

describe('kits', () => {
  it.each([
    [2, 2],
    [2, 3],
    [3, 5],
    [5, 5],
  ])(
    'a %i of %i kit opens with any m parts, as words or codes, extra parts ignored',
    async (m, n) => {
      const { vmk, kit } = await newKit(m, n);
      expect([kit.m, kit.n, kit.parts.map((part) => part.x)]).toEqual([
        m,
        n,
        [1, 2, 3, 4, 5].slice(0, n),
      ]);
      expect(decodeB64u(kit.kitId)).toHaveLength(16);
      expect(kit.wrappedVmk.startsWith('v1.')).toBe(true);
      for (const chosen of subsets(kit.parts, m)) {
        const texts = chosen.reverse().map((part, i) => (i % 2 ? part.code : part.words.join(' ')));
        expect(await combineParts(texts, kit.wrappedVmk)).toEqual(vmk);
      }
      const all = kit.parts.map((part) => part.code);
      expect(await combineParts(all, kit.wrappedVmk)).toEqual(vmk);
    },
  );

  it('describes a part by its fingerprint, the same from words or code', async () => {
    const { kit } = await newKit(2, 3);
    for (const part of kit.parts) {
      const expected = { x: part.x, m: 2, kitId: kit.kitId, fingerprint: part.fingerprint };
      expect(await describePart(part.code)).toEqual(expected);
      expect(await describePart(part.words.join(' '))).toEqual(expected);
      expect(part.fingerprint).toMatch(/^[A-Za-z0-9_-]{43}$/);
    }
  });

  it.each([
    [1, 2],
    [2, 6],
    [4, 3],
    [2.5, 3],
  ])('refuses %s of %s before drawing randomness', async (m, n) => {
    let drawn = 0;
    const random = (length: number) => ((drawn += length), new Uint8Array(length));
    const error = await failure(() => createKit(new Uint8Array(32), { m, n }, random));
    expect([error.code, error.message]).toEqual([
      'BAD_THRESHOLD',
      `A kit needs 2 <= m <= n <= 5; got ${m} of ${n}`,
    ]);
    expect(drawn).toBe(0);
  });

  it('wipes the kit key after wrapping', async () => {
    const drawn: Uint8Array[] = [];
    const random = (length: number) => {
      const bytes = crypto.getRandomValues(new Uint8Array(length));
      drawn.push(bytes);
      return bytes;
    };
    const kit = await createKit(await randomKey(), { m: 2, n: 3 }, random);
    expect(drawn[0]).toEqual(new Uint8Array(32));
    expect(kit.parts).toHaveLength(3);
  });
});
