/** A refusal of the software authenticator, by code. */
export type PasskeyErrorCode =
  'bad_encoding' | 'bad_origin' | 'insecure_origin' | 'bad_rp_id' | 'bad_client_data_hash';

export class PasskeyError extends Error {
  constructor(readonly code: PasskeyErrorCode) {
    super(code);
    this.name = 'PasskeyError';
  }
}
