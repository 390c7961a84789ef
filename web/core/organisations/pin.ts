import type { ServiceClient } from '../api';
import { AD_LABELS, decryptJson, encryptJson, type Bytes, type SignedPolicy } from '../crypto';

/** The organisation key first seen, and the last signed policy accepted (null before the first). */
export interface TenantPin {
  signPublicKey: string;
  policy: SignedPolicy | null;
}

const pinLabel = (tenantId: string) => AD_LABELS.organisationPin + tenantId;

export function isSignedPolicy(value: unknown): value is SignedPolicy {
  const signed = value as Partial<SignedPolicy> | null;
  return (
    typeof signed === 'object' &&
    signed !== null &&
    typeof signed.signature === 'string' &&
    typeof signed.policy === 'object' &&
    signed.policy !== null &&
    Number.isSafeInteger(signed.policy.version)
  );
}

function isPin(value: unknown): value is TenantPin {
  const pin = value as Partial<TenantPin> | null;
  return (
    typeof pin?.signPublicKey === 'string' && (pin.policy === null || isSignedPolicy(pin.policy))
  );
}

/** The pin stored for this organisation, or undefined when there is none or it does not open. */
export async function loadTenantPin(
  http: ServiceClient,
  vmk: Bytes,
  tenantId: string,
): Promise<TenantPin | undefined> {
  const { sealedPin } =
    (await http.get<{ sealedPin?: unknown } | null>('/api/me/tenant-pin')) ?? {};
  if (typeof sealedPin !== 'string') return undefined;
  try {
    const pin = await decryptJson(vmk, pinLabel(tenantId), sealedPin);
    return isPin(pin) ? pin : undefined;
  } catch {
    return undefined;
  }
}

export async function saveTenantPin(
  http: ServiceClient,
  vmk: Bytes,
  tenantId: string,
  pin: TenantPin,
): Promise<void> {
  await http.put('/api/me/tenant-pin', {
    sealedPin: await encryptJson(vmk, pinLabel(tenantId), pin),
  });
}
