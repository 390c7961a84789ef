/** An account found in pasted or scanned text, ready to be added. */
export interface TotpCandidate {
  issuer: string;
  account: string;
  /** otpauth URI */
  uri: string;
}

/** Where one export link stands in a batch of several. */
export interface TotpBatch {
  index: number;
  size: number;
  id: number;
}

export interface TotpImport {
  accounts: TotpCandidate[];
  /** counter-based or unusable accounts of export links */
  skipped: number;
  /** the batch of the last export link, if any */
  batch: TotpBatch | null;
}
