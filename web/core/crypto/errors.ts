/** Every failure of the cryptography module: callers branch on `code`. */
export class CryptoError extends Error {
  override readonly name = 'CryptoError';

  constructor(
    readonly code: string,
    message: string,
  ) {
    super(message);
  }
}

/** The codes and messages this module raises, by what went wrong. */
export const cryptoFailures = {
  badEncoding: ['BAD_ENCODING', 'Value is not valid base64url'],
  wrappedFormat: ['BAD_FORMAT', 'Wrapped key has an unknown format'],
  sealedFormat: ['BAD_FORMAT', 'Sealed value has an unknown format'],
  itemFormat: ['BAD_FORMAT', 'Item has an unknown format'],
  unwrapFailed: ['UNWRAP_FAILED', 'Key could not be unwrapped (wrong key or tampered data)'],
  unsealFailed: ['UNWRAP_FAILED', 'Sealed value could not be opened (wrong key or tampered data)'],
  badPassword: ['BAD_PASSWORD', 'Password must be a non-empty string'],
  badKdf: ['BAD_KDF', 'Unsupported KDF'],
  weakKdf: ['WEAK_KDF', 'KDF parameters are below the allowed minimum'],
  decryptFailed: [
    'DECRYPT_FAILED',
    'Item could not be decrypted (wrong key, wrong item, or tampered data)',
  ],
  badFileHeader: ['DECRYPT_FAILED', 'File header is invalid'],
  dataAfterFinal: ['DECRYPT_FAILED', 'Data found after the final chunk'],
  badFileChunk: ['DECRYPT_FAILED', 'File chunk failed authentication'],
  corruptItem: ['CORRUPT_ITEM', 'Item decrypted but its content is not valid'],
  deviceKeyLength: ['CORRUPT_ITEM', 'Device keys have the wrong length'],
  deviceKeyInconsistent: ['CORRUPT_ITEM', 'Device signing key is inconsistent'],
  corruptClip: ['CORRUPT_ITEM', 'Clip message content is not valid'],
  streamClosed: ['STREAM_CLOSED', 'Encryptor already finished'],
  chunkTooBig: ['CHUNK_TOO_BIG', 'Chunk exceeds CHUNK_SIZE'],
  truncated: ['TRUNCATED', 'File is incomplete: the final chunk is missing'],
  fileSize: ['DECRYPT_FAILED', 'File size does not match its record'],
  publicKeyMismatch: ['KEY_MISMATCH', 'The stored public key does not belong to this account'],
  signingKeyMismatch: ['KEY_MISMATCH', 'The stored signing key does not belong to this account'],
  tenantKeyMismatch: ['KEY_MISMATCH', 'The tenant signing key does not match the published key'],
  recoveryKeyMismatch: ['KEY_MISMATCH', 'The recovery key does not match the published key'],
  recoveredKeyLength: ['CORRUPT_ITEM', 'Recovered key has the wrong length'],
  recoveryCodeMismatch: ['CODE_MISMATCH', "The code does not match the one on the member's device"],
  badPublicKey: ['BAD_KEY', 'A public key must be 32 bytes'],
  badSignedField: ['BAD_INPUT', 'A signed field must be a string or bytes'],
  infiniteNumber: ['BAD_INPUT', 'Numbers in a signed document must be finite'],
  clipNotText: ['BAD_INPUT', 'Only text can be sent to a clipboard'],
  policyVersion: ['BAD_INPUT', 'A policy needs a positive integer version'],
  badSignature: ['BAD_SIGNATURE', 'Signature does not match'],
  clipSender: ['CLIP_MISMATCH', 'Message and sender device differ'],
  clipReaddressed: ['CLIP_MISMATCH', 'Clip message was re-addressed'],
  clipExpired: ['CLIP_EXPIRED', 'Clip message is too old'],
  clipReplay: ['CLIP_REPLAY', 'Clip message was already received'],
  policyRollback: ['POLICY_ROLLBACK', 'This policy is older than one already accepted'],
  keyRollback: ['KEY_ROLLBACK', 'This key is older than one already seen for the same unit'],
} as const satisfies Record<string, readonly [string, string]>;

export type CryptoFailure = keyof typeof cryptoFailures;

export function cryptoError(failure: CryptoFailure): CryptoError {
  const [code, message] = cryptoFailures[failure];
  return new CryptoError(code, message);
}

export function undefinedFieldError(key: string): CryptoError {
  return new CryptoError('BAD_INPUT', `Field ${key} is undefined`);
}

export function unsignableError(kind: string): CryptoError {
  return new CryptoError('BAD_INPUT', `A ${kind} cannot be signed`);
}
