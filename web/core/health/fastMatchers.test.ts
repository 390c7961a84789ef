import { ZxcvbnFactory, type ZxcvbnResult } from '@zxcvbn-ts/core';
import { describe, expect, it } from 'vitest';
import { fastMatchers } from './fastMatchers';
import { awkwardPasswords, passwordCorpus, randomStrings } from './passwordCorpus';
import { estimatorOptions, strength } from './strength';

const stock = new ZxcvbnFactory(estimatorOptions);
const fast = new ZxcvbnFactory(estimatorOptions, fastMatchers);

/** The result but for the time it took. */
const withoutTime = ({ calcTime: _, ...result }: ZxcvbnResult) => result;

describe('the fast dictionary matchers', () => {
  // The stock estimator takes tens of milliseconds a password: a corpus of a couple of hundred.
  const corpus = [
    ...awkwardPasswords,
    ...passwordCorpus(80, 11),
    ...randomStrings(100, { longest: 16, seed: 5 }),
  ];

  it('give every password of a varied corpus the stock estimate, match for match', () => {
    for (const password of corpus) {
      const expected = stock.check(password);
      const actual = strength(password);
      expect(actual.score, password).toBe(expected.score);
      expect(actual.guesses, password).toBe(expected.guesses);
      const matches = (result: ZxcvbnResult) =>
        result.sequence.map((match) => ({
          pattern: match.pattern,
          i: match.i,
          j: match.j,
          token: match.token,
          matchedWord: (match as { matchedWord?: string }).matchedWord,
          l33t: (match as { l33t?: boolean }).l33t,
          subs: (match as { subs?: unknown }).subs,
        }));
      expect(matches(actual), password).toEqual(matches(expected));
      expect(withoutTime(actual), password).toEqual(withoutTime(expected));
    }
  });

  it.each([
    ['tessalock2024', ['tessalock', 'alice']],
    ['4l1c3-t3ss4l0ck', ['tessalock', 'alice']],
    ['kcolassetalice', ['tessalock', 'alice']],
  ])("find words of the person's own as the stock ones do (%s)", (password, inputs) => {
    expect(withoutTime(fast.check(password, inputs))).toEqual(
      withoutTime(stock.check(password, inputs)),
    );
  });

  it('find near misses of whole passwords as the stock ones do', () => {
    const options = { ...estimatorOptions, useLevenshteinDistance: true };
    const [nearStock, nearFast] = [
      new ZxcvbnFactory(options),
      new ZxcvbnFactory(options, fastMatchers),
    ];
    expect(withoutTime(nearFast.check('passwurd'))).toEqual(
      withoutTime(nearStock.check('passwurd')),
    );
  });
});
