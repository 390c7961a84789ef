import { CryptoError } from '../crypto';
import { passphraseWordsRange } from './ranges';
import { validatePolicyOptions, type GeneratorPolicyInput } from './policy';
import { uniformRandom } from './uniformRandom';
import { wordList } from './wordList';

export interface PassphraseOptions {
  words?: number;
  separator?: string;
  capitalise?: boolean;
  addNumber?: boolean;
}

export interface GeneratedPassphrase {
  passphrase: string;
  entropyBits: number;
}

export async function generatePassphrase(
  options: PassphraseOptions = {},
  policy: GeneratorPolicyInput = {},
): Promise<GeneratedPassphrase> {
  const { minWords } = validatePolicyOptions(policy);
  const count = Math.max(options.words ?? passphraseWordsRange.default, minWords);
  if (
    !Number.isInteger(count) ||
    count < passphraseWordsRange.min ||
    count > passphraseWordsRange.max
  ) {
    throw new CryptoError('BAD_OPTIONS', 'Use 3-20 words');
  }
  const random = await uniformRandom();
  const words = Array.from({ length: count }, () => {
    const word = wordList[random(wordList.length)]!;
    return options.capitalise ? word[0]!.toUpperCase() + word.slice(1) : word;
  });
  let entropyBits = count * Math.log2(wordList.length);
  if (options.addNumber) {
    const at = random(count);
    words[at] += String(random(10));
    entropyBits += Math.log2(10) + Math.log2(count);
  }
  return { passphrase: words.join(options.separator ?? '-'), entropyBits };
}
