// Signature contexts the service checks. Every client uses the same texts: a
// change here makes every signature made elsewhere fail, so keep them fixed.

/** A device's signature over its id and a renewal nonce. */
export const TOKEN_NONCE_CONTEXT = 'tessalock-token-v1';
