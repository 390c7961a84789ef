// The password-strength estimator with its common-password and English
// dictionaries, keyboard graphs and English feedback. Its word lists weigh
// several megabytes, so this module is only ever imported on demand.
import { ZxcvbnFactory, type ZxcvbnResult } from '@zxcvbn-ts/core';
import * as common from '@zxcvbn-ts/language-common';
import * as english from '@zxcvbn-ts/language-en';
import { fastMatchers } from './fastMatchers';

/** Only this many characters of a password are estimated. */
export const estimatedLength = 256;

/** How the estimator is set up; the same options give the same estimates with the stock matchers. */
export const estimatorOptions = {
  dictionary: { ...common.dictionary, ...english.dictionary },
  graphs: common.adjacencyGraphs,
  translations: english.translations,
  maxLength: estimatedLength,
};

const estimator = new ZxcvbnFactory(estimatorOptions, fastMatchers);

/** The estimate for the password's first 256 characters. */
export function strength(password: string): ZxcvbnResult {
  return estimator.check([...password].slice(0, estimatedLength).join(''));
}
