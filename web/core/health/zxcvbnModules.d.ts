// The estimator package's own modules the fast matchers build on: its build
// names them with an ".mjs" ending that its declarations leave out.
declare module '@zxcvbn-ts/core/dist/matcher/dictionary/matching.mjs' {
  export { default } from '@zxcvbn-ts/core/dist/matcher/dictionary/matching';
}
declare module '@zxcvbn-ts/core/dist/matcher/dictionary/feedback.mjs' {
  export { default } from '@zxcvbn-ts/core/dist/matcher/dictionary/feedback';
}
declare module '@zxcvbn-ts/core/dist/matcher/dictionary/scoring.mjs' {
  export { default } from '@zxcvbn-ts/core/dist/matcher/dictionary/scoring';
}
declare module '@zxcvbn-ts/core/dist/matcher/dictionary/variants/matching/unmunger/getCleanPasswords.mjs' {
  export { default } from '@zxcvbn-ts/core/dist/matcher/dictionary/variants/matching/unmunger/getCleanPasswords';
}
declare module '@zxcvbn-ts/core/dist/matcher/wordSequence/matching.mjs' {
  export { default } from '@zxcvbn-ts/core/dist/matcher/wordSequence/matching';
}
declare module '@zxcvbn-ts/core/dist/matcher/wordSequence/feedback.mjs' {
  export { default } from '@zxcvbn-ts/core/dist/matcher/wordSequence/feedback';
}
declare module '@zxcvbn-ts/core/dist/matcher/wordSequence/scoring.mjs' {
  export { default } from '@zxcvbn-ts/core/dist/matcher/wordSequence/scoring';
}
declare module '@zxcvbn-ts/core/dist/utils/mergeUserInputDictionary.mjs' {
  export { default } from '@zxcvbn-ts/core/dist/utils/mergeUserInputDictionary';
}
