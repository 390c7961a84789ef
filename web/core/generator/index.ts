export {
  characterClasses,
  characterClassNames,
  lookAlikes,
  type CharacterClass,
} from './characterClasses';
export { passphraseWordsRange, passwordLengthRange } from './ranges';
export { validatePolicyOptions, type GeneratorPolicy, type GeneratorPolicyInput } from './policy';
export { uniformRandom, type UniformRandom } from './uniformRandom';
export {
  generatePassword,
  passwordEntropy,
  passwordPools,
  type GeneratedPassword,
  type PasswordOptions,
} from './password';
export { generatePassphrase, type GeneratedPassphrase, type PassphraseOptions } from './passphrase';
export { wordList } from './wordList';
