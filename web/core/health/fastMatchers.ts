// The estimator's dictionary matchers (plain, look-alike, reversed and those
// inside the word-sequence matcher), giving the same matches in the same
// order, found faster. The stock matcher looks up every slice of the password
// up to the longest word's length in every dictionary; these stop lengthening
// a slice as soon as no key starts with it, which is after a character or two
// for most starts, and look up only slices that may be keys. That counts most
// in the look-alike matcher, which matches up to a hundred variants of each
// password. With Levenshtein distances or words of the person's own they
// leave the matching to the stock way.
import type Options from '@zxcvbn-ts/core/dist/Options';
import MatchDictionary from '@zxcvbn-ts/core/dist/matcher/dictionary/matching.mjs';
import dictionaryFeedback from '@zxcvbn-ts/core/dist/matcher/dictionary/feedback.mjs';
import dictionaryScoring from '@zxcvbn-ts/core/dist/matcher/dictionary/scoring.mjs';
import type { DictionaryMatchOptions } from '@zxcvbn-ts/core/dist/matcher/dictionary/types';
import getCleanPasswords from '@zxcvbn-ts/core/dist/matcher/dictionary/variants/matching/unmunger/getCleanPasswords.mjs';
import type {
  PasswordChanges,
  PasswordWithSubs,
} from '@zxcvbn-ts/core/dist/matcher/dictionary/variants/matching/unmunger/getCleanPasswords';
import MatchWordSequence from '@zxcvbn-ts/core/dist/matcher/wordSequence/matching.mjs';
import wordSequenceFeedback from '@zxcvbn-ts/core/dist/matcher/wordSequence/feedback.mjs';
import wordSequenceScoring from '@zxcvbn-ts/core/dist/matcher/wordSequence/scoring.mjs';
import type { DictionaryMatch, L33tMatch, Matchers, RankedDictionaries } from '@zxcvbn-ts/core';
import mergeUserInputDictionary from '@zxcvbn-ts/core/dist/utils/mergeUserInputDictionary.mjs';
import { emptyHashes, extendA, extendB, PrefixFilter } from './prefixFilter';

const filters = new WeakMap<RankedDictionaries, Map<boolean, PrefixFilter>>();

/**
 * Every key the ranked dictionaries answer to: the words they were ranked
 * from, and what a plain object inherits (such as "constructor"), which the
 * stock lookup finds too. Built once per set of dictionaries and kind of matcher.
 */
function keyFilter(options: Options, wordSequenceOnly: boolean): PrefixFilter {
  const byKind = filters.get(options.rankedDictionaries) ?? new Map<boolean, PrefixFilter>();
  filters.set(options.rankedDictionaries, byKind);
  let filter = byKind.get(wordSequenceOnly);
  if (!filter) {
    const keys = Object.getOwnPropertyNames(Object.prototype);
    for (const [name, words] of Object.entries(options.dictionary))
      if (!wordSequenceOnly || options.isWordSequence(name))
        for (const word of words) keys.push(String(word));
    filter = new PrefixFilter(keys);
    byKind.set(wordSequenceOnly, filter);
  }
  return filter;
}

/** The dictionaries a matcher looks in, in their order, with their longest words. */
interface Ranged {
  names: string[];
  dictionaries: RankedDictionaries;
  maxWordSize: Record<string, number>;
  widest: number;
}

function ranged(
  dictionaries: RankedDictionaries,
  maxWordSize: Record<string, number>,
  keep: (name: string) => boolean,
): Ranged {
  const names = Object.keys(dictionaries).filter(keep);
  return {
    names,
    dictionaries,
    maxWordSize,
    widest: Math.max(0, ...names.map((name) => maxWordSize[name]!)),
  };
}

export class FastMatchDictionary extends MatchDictionary {
  private readonly wordSequenceOnly: boolean;
  private last?: { source: RankedDictionaries; inputs: unknown; ranged: Ranged };
  private ranksWhileMatching?: Map<string, [string, number][]>;

  constructor(options: Options, wordSequenceCheck?: boolean) {
    super(options, wordSequenceCheck);
    this.wordSequenceOnly = !!wordSequenceCheck;
    // Ready before the first password.
    keyFilter(options, this.wordSequenceOnly);
  }

  /** The stock matcher's dictionaries, worked out once for many variants of a password. */
  private ranged(userInputsOptions: DictionaryMatchOptions['userInputsOptions']): Ranged {
    const source = this.options.rankedDictionaries;
    const inputs = this.wordSequenceOnly ? undefined : userInputsOptions;
    if (this.last?.source === source && this.last.inputs === inputs) return this.last.ranged;
    const sizes = this.options.rankedDictionariesMaxWordSize;
    let found: Ranged;
    if (this.wordSequenceOnly)
      found = ranged(source, sizes, (name) => this.options.isWordSequence(name));
    else {
      const merged = mergeUserInputDictionary(source, sizes, inputs);
      found = ranged(merged.rankedDictionaries, merged.rankedDictionariesMaxWordSize, () => true);
    }
    this.last = { source, inputs, ranged: found };
    return found;
  }

  /** The ranks of a slice in the dictionaries that have it, in their order. */
  private ranks(slice: string, names: string[], dictionaries: RankedDictionaries) {
    let found = this.ranksWhileMatching?.get(slice);
    if (!found) {
      found = [];
      for (const name of names) {
        const rank = dictionaries[name]![slice];
        if (rank !== undefined) found.push([name, rank]);
      }
      this.ranksWhileMatching?.set(slice, found);
    }
    return found;
  }

  /** Runs `match` with the ranks of each slice looked up once: the variants of a password share most. */
  protected rememberingRanks<T>(match: () => T): T {
    this.ranksWhileMatching = new Map();
    try {
      return match();
    } finally {
      this.ranksWhileMatching = undefined;
    }
  }

  override match(matchOptions: DictionaryMatchOptions): DictionaryMatch[] {
    const { password, userInputsOptions } = matchOptions;
    // Near misses and words of the person's own are for the stock way to find.
    const ownWords = Object.keys(userInputsOptions?.rankedDictionary ?? {}).length > 0;
    if (this.options.useLevenshteinDistance || (ownWords && !this.wordSequenceOnly))
      return super.match(matchOptions);
    const filter = keyFilter(this.options, this.wordSequenceOnly);
    const { names, dictionaries, maxWordSize, widest } = this.ranged(userInputsOptions);
    const matches: DictionaryMatch[] = [];
    const passwordLower = password.toLowerCase();
    for (let i = 0; i < password.length; i += 1) {
      let { a, b } = emptyHashes;
      for (let j = i; j < password.length; j += 1) {
        const isFullPassword = i === 0 && j === password.length - 1;
        if (j - i + 1 > widest && !isFullPassword) break;
        // The hashes of passwordLower.slice(i, j + 1), which stops growing at its end.
        if (j < passwordLower.length) {
          a = extendA(a, passwordLower.charCodeAt(j));
          b = extendB(b, passwordLower.charCodeAt(j));
        }
        // Longer slices start with this one: once no key does, none will match.
        if (!filter.mayStartWith(a, b)) break;
        if (!filter.mayContain(a, b)) continue;
        const usedPassword = passwordLower.slice(i, j + 1);
        for (const [dictionaryName, rank] of this.ranks(usedPassword, names, dictionaries)) {
          if (j - i + 1 > maxWordSize[dictionaryName]! && !isFullPassword) continue;
          matches.push({
            pattern: 'dictionary',
            i,
            j,
            token: password.slice(i, j + 1),
            matchedWord: usedPassword,
            rank,
            dictionaryName,
            reversed: false,
            l33t: false,
          });
        }
      }
    }
    return matches;
  }
}

/** Where the span [i, j] of a variant lies in the password it was made from. */
function unsubbedSpan({ changes }: PasswordWithSubs, i: number, j: number) {
  let from = i;
  let to = j;
  for (const change of changes) {
    const diff = change.substitution.length - change.letter.length;
    if (change.i < i) {
      from += diff;
      to += diff;
    } else if (change.i <= j) to += diff;
  }
  return { i: from, j: to };
}

/** The look-alikes used within the span [i, j] of a variant, each once. */
function substitutions({ changes }: PasswordWithSubs, i: number, j: number) {
  const subs: PasswordChanges[] = [];
  const subDisplay: string[] = [];
  const seen = new Set<string>();
  for (const { i: at, letter, substitution } of changes) {
    const key = `${letter}-${substitution}`;
    if (at < i || at > j || seen.has(key)) continue;
    seen.add(key);
    subs.push({ letter, substitution });
    subDisplay.push(`${substitution} -> ${letter}`);
  }
  return { subs, subDisplay: subDisplay.join(', ') };
}

/** Words written with look-alike characters ("p4ssw0rd"), as the stock matcher finds them. */
export class FastMatchL33t extends FastMatchDictionary {
  override match(matchOptions: DictionaryMatchOptions): L33tMatch[] {
    return this.rememberingRanks(() => this.matchVariants(matchOptions));
  }

  private matchVariants(matchOptions: DictionaryMatchOptions): L33tMatch[] {
    const { password } = matchOptions;
    const matches: L33tMatch[] = [];
    const included = new Set<string>();
    const variants = getCleanPasswords(
      password,
      this.options.l33tMaxSubstitutions,
      this.options.trieNodeRoot,
    );
    let hasFullMatch = false;
    for (const variant of variants) {
      // A variant that matched as a whole ends the search.
      if (hasFullMatch) break;
      const found = super.match({
        ...matchOptions,
        password: variant.password,
        useLevenshtein: variant.isFullSubstitution,
      });
      for (const match of found) {
        const { i, j } = unsubbedSpan(variant, match.i, match.j);
        if (!hasFullMatch) hasFullMatch = i === 0 && j === password.length - 1;
        const token = password.slice(i, j + 1);
        // Single look-alike characters ('4' for "a") would match everywhere, and
        // a match without an actual substitution is the plain matcher's.
        if (token.length <= 1 || token.toLowerCase() === match.matchedWord) continue;
        // The same word at the same place from another variant counts once.
        const key = JSON.stringify([i, j, match.dictionaryName, match.matchedWord]);
        if (included.has(key)) continue;
        included.add(key);
        matches.push({
          ...match,
          l33t: true,
          token,
          i,
          j,
          ...substitutions(variant, match.i, match.j),
        });
      }
    }
    return matches;
  }
}

/** Words written backwards, as the stock matcher finds them. */
export class FastMatchReverse extends FastMatchDictionary {
  override match(matchOptions: DictionaryMatchOptions): DictionaryMatch[] {
    const { password } = matchOptions;
    const reversed = password.split('').reverse().join('');
    return super.match({ ...matchOptions, password: reversed }).map((match) => ({
      ...match,
      token: match.token.split('').reverse().join(''),
      reversed: true,
      i: password.length - 1 - match.j,
      j: password.length - 1 - match.i,
    }));
  }
}

/** Sequences of words ("onetwothree"), on the fast dictionary matchers. */
export class FastMatchWordSequence extends MatchWordSequence {
  constructor(options: Options) {
    super(options);
    Object.assign(this, {
      dictionary: new FastMatchDictionary(options, true),
      dictionaryL33t: new FastMatchL33t(options, true),
      dictionaryReverse: new FastMatchReverse(options, true),
    });
  }
}

/** The fast matchers under the stock ones' names, which they replace in place. */
export const fastMatchers: Matchers = {
  dictionary: {
    Matching: FastMatchDictionary,
    feedback: dictionaryFeedback,
    scoring: dictionaryScoring,
  },
  dictionaryL33t: {
    Matching: FastMatchL33t,
    feedback: dictionaryFeedback,
    scoring: dictionaryScoring,
  },
  dictionaryReverse: {
    Matching: FastMatchReverse,
    feedback: dictionaryFeedback,
    scoring: dictionaryScoring,
  },
  wordSequence: {
    Matching: FastMatchWordSequence,
    feedback: wordSequenceFeedback,
    scoring: wordSequenceScoring,
  },
};
