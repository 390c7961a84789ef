export { gfDiv, gfMul } from './gf256';
export { combineShares, splitSecret, type RandomSource, type Share } from './shamir';
export { bytesToWords, UnknownWordError, WORD_LIST, wordCount, wordsToBytes } from './words';
export {
  decodePart,
  encodePart,
  PART_BYTES,
  parsePart,
  partCode,
  partFingerprint,
  type PartFields,
} from './parts';
export {
  combineParts,
  createKit,
  describePart,
  maxKitParts,
  NotEnoughPartsError,
  openSealedVmk,
  sealVmkTo,
  type KitPart,
  type NewKit,
  type PartDescription,
} from './kit';
