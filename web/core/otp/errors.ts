/** A one-time code failure; its message is meant for the user and shown as it is. */
export class TotpError extends Error {
  override readonly name = 'TotpError';
}
