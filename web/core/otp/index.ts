export { TotpError } from './errors';
export { decodeBase32, encodeBase32 } from './base32';
export { totpAlgorithms, type ParsedSecret, type TotpAlgorithm } from './secret';
export { parseTotp } from './parseTotp';
export { hotp, periodCode, totpCode, type HotpOptions, type TotpCode } from './codes';
export { buildOtpauth, type OtpauthParts } from './otpauth';
export type { TotpBatch, TotpCandidate, TotpImport } from './candidates';
export { parseMigrationLink } from './migrationLink';
export { parseTotpImport } from './importText';
export {
  secretKey,
  splitNewTotp,
  totpEntries,
  totpItem,
  type AuthenticatorEntry,
  type NewTotpSplit,
  type TotpVaultItem,
} from './authenticator';
export { totpMigrationGuides, type TotpMigrationGuide } from './guides';
