import {
  generatePassphrase,
  generatePassword,
  passphraseWordsRange,
  passwordLengthRange,
  validatePolicyOptions,
  type GeneratorPolicyInput,
} from '../core/generator';

export type GeneratorMode = 'password' | 'passphrase';

/** What the dialog lets the user choose. */
export interface GeneratorSettings {
  mode: GeneratorMode;
  length: number;
  lower: boolean;
  upper: boolean;
  digits: boolean;
  symbols: boolean;
  avoidLookAlikes: boolean;
  words: number;
  separator: string;
  capitalise: boolean;
  addNumber: boolean;
}

export const generatorDefaults: Readonly<GeneratorSettings> = Object.freeze({
  mode: 'password',
  length: passwordLengthRange.default,
  lower: true,
  upper: true,
  digits: true,
  symbols: true,
  avoidLookAlikes: false,
  words: passphraseWordsRange.default,
  separator: '-',
  capitalise: true,
  addNumber: true,
});

/** The choices "Between words" offers, as shown and as used. */
export const separatorChoices: readonly { label: string; value: string }[] = [
  { label: '-', value: '-' },
  { label: 'space', value: ' ' },
  { label: '.', value: '.' },
  { label: '_', value: '_' },
  { label: 'nothing', value: '' },
];

export const CANNOT_GENERATE = 'Those settings cannot make a password.';

/** Below this many bits the dialog asks for a longer value. */
export const strongBits = 60;

export interface Generated {
  value: string;
  bits: number;
}

/** A new value for the settings, with the policy's minimums applied by the generator. */
export async function generateWith(
  settings: GeneratorSettings,
  policy: GeneratorPolicyInput,
): Promise<Generated> {
  const rules = validatePolicyOptions(policy);
  if (settings.mode === 'passphrase') {
    const { passphrase, entropyBits } = await generatePassphrase(
      {
        words: settings.words,
        separator: settings.separator,
        capitalise: settings.capitalise,
        addNumber: settings.addNumber,
      },
      rules,
    );
    return { value: passphrase, bits: entropyBits };
  }
  const { password, entropyBits } = await generatePassword(
    {
      length: settings.length,
      lower: settings.lower,
      upper: settings.upper,
      digits: settings.digits,
      symbols: settings.symbols,
      avoidLookAlikes: settings.avoidLookAlikes,
    },
    rules,
  );
  return { value: password, bits: entropyBits };
}

/** "<b> bits of randomness", with the warning when it is short, and the full stop. */
export function bitsLine(bits: number): string {
  const whole = Math.floor(bits);
  const warning = whole < strongBits ? ' — make it longer for anything that matters' : '';
  return `${whole} bits of randomness${warning}.`;
}

/** The sentence of a generator failure: its own message, else the general one. */
export function generatorProblem(failure: unknown): string {
  const message = failure instanceof Error ? failure.message.trim() : '';
  return message || CANNOT_GENERATE;
}
