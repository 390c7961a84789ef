// Signature contexts the service checks. Every client uses the same texts: a
// change here makes every signature made elsewhere fail, so keep them fixed.

/** A device's signature over its id and a renewal nonce. */
export const TOKEN_NONCE_CONTEXT = 'tessalock-token-v1';

/** The account signing key's certificate over a device's id and public keys. */
export const DEVICE_CERTIFICATE_CONTEXT = 'tessalock-device-v1';

/** A device's signature over its id and a batch of audit events (JSON text). */
export const AUDIT_EVENTS_CONTEXT = 'tessalock-audit-v1';

/** A device's approval of a phone request: its id, the request id and the request's public key. */
export const PHONE_APPROVAL_CONTEXT = 'tessalock-phone-v1';

/** A device's signature over a clip: its id, the sender, the target and the sealed value. */
export const CLIP_MESSAGE_CONTEXT = 'tessalock-clip-v1';

/** The organisation key's signature over the organisation id and a policy (canonical JSON). */
export const POLICY_CONTEXT = 'tessalock-policy-v1';

/** The organisation key's certificate over the organisation id, a member's id and its two public keys. */
export const MEMBER_CERTIFICATE_CONTEXT = 'tessalock-member-v1';

/** The organisation key's signature over its recovery public key. */
export const RECOVERY_KEY_CONTEXT = 'tessalock-recovery-key-v1';
