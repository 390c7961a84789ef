// Fixed strings shared with the service and with every other client. Changing
// any of them breaks every signature, device key and cached value already made.

/** Context of the libsodium key derivation that yields the account signing seed (8 bytes). */
export const ACCOUNT_SIGNING_KDF_CONTEXT = 'acctsign';
/** Subkey number of that derivation. */
export const ACCOUNT_SIGNING_SUBKEY_ID = 1;

/** Context of the key derivation that yields the key of contact pins (8 bytes). */
export const CONTACT_PIN_KDF_CONTEXT = 'contacts';
/** Subkey number of that derivation. */
export const CONTACT_PIN_SUBKEY_ID = 1;

/** Hashed before the two public keys of a safety code (24 bytes). */
export const SAFETY_CODE_CONTEXT = 'tessalock-safety-code-v1';

/** Hashed before a recovery request's public key to give the words read aloud (29 bytes). */
export const RECOVERY_WORDS_CONTEXT = 'tessalock-recovery-request-v1';

/** Signature contexts, prefixed to every signed message. */
export const SIGNATURE_CONTEXTS = {
  deviceCertificate: 'tessalock-device-v1',
  tokenNonce: 'tessalock-token-v1',
  auditEvents: 'tessalock-audit-v1',
  phoneApproval: 'tessalock-phone-v1',
  clipMessage: 'tessalock-clip-v1',
  memberCertificate: 'tessalock-member-v1',
  policy: 'tessalock-policy-v1',
  recoveryKey: 'tessalock-recovery-key-v1',
} as const;

/** Associated-data labels that bind an encrypted value to its place. */
export const AD_LABELS = {
  deviceName: 'device-name:',
  deviceKeys: 'devkey:',
  preferences: 'user-prefs',
  organisationPin: 'tenant-pin:',
  cacheEntry: 'cache:',
  contactPin: 'cpn:',
} as const;

/** Plaintext bytes per secret-stream chunk of a file (4 MiB). */
export const chunkSize = 4194304;
