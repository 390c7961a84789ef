/** A password that does not open the account's vault master key. */
export class VaultPasswordError extends Error {
  override readonly name = 'VaultPasswordError';
  readonly code = 'bad_password';

  constructor() {
    super('That password does not open this vault');
  }
}
