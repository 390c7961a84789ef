import { MEMBER_CERTIFICATE_CONTEXT } from './contexts';
import { verifyBase64url } from './devices';
import { signedMessage } from './signatures';

/** Whether the organisation key certified this member's account key and signing key. */
export function memberCertified(
  organisationPublicKey: string,
  tenantId: string,
  member: { id: string; publicKey: string; signPublicKey: string },
  certificate: string,
): boolean {
  const message = signedMessage(
    MEMBER_CERTIFICATE_CONTEXT,
    tenantId,
    member.id,
    Buffer.from(member.publicKey, 'base64url'),
    Buffer.from(member.signPublicKey, 'base64url'),
  );
  return verifyBase64url(organisationPublicKey, certificate, message);
}
