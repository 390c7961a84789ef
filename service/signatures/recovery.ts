import { RECOVERY_KEY_CONTEXT } from './contexts';
import { verifyBase64url } from './devices';
import { signedMessage } from './signatures';

/** Whether the organisation key certified this recovery public key. */
export function recoveryKeyCertified(
  organisationPublicKey: string,
  tenantId: string,
  recoveryPublicKey: string,
  certificate: string,
): boolean {
  const message = signedMessage(
    RECOVERY_KEY_CONTEXT,
    tenantId,
    Buffer.from(recoveryPublicKey, 'base64url'),
  );
  return verifyBase64url(organisationPublicKey, certificate, message);
}
