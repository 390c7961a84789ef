import type { Auth } from '../auth/auth';
import { badRequest, notFound } from '../http/errors';
import { bytesField, plainTextField, textField } from '../http/fields';
import type { Route } from '../http/router';
import type { KitPartRecord, KitRecord, Kits } from './kits';

const MAX_KIT_PARTS = 5;
const WAITING_DAYS = [0, 3, 7, 14, 30];
const MAX_HOLDER_LABEL = 80;
/** A 32-byte key wrapped as "v1.<nonce>.<box>" is about 100 characters. */
const MAX_WRAPPED_VMK = 512;
const FINGERPRINT_BYTES = 32;
const KIT_ID_BYTES = 16;

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

function partOf(value: unknown, n: number): KitPartRecord {
  if (!isRecord(value)) throw badRequest();
  const { x } = value;
  if (!Number.isInteger(x) || (x as number) < 1 || (x as number) > n) throw badRequest();
  bytesField(value, 'fingerprint', FINGERPRINT_BYTES);
  const holderLabel = plainTextField(value, 'holderLabel', 4 * MAX_HOLDER_LABEL).trim();
  if (holderLabel.length === 0 || [...holderLabel].length > MAX_HOLDER_LABEL) throw badRequest();
  return { x: x as number, fingerprint: value.fingerprint as string, holderLabel };
}

/** The strict form of a registered kit; anything else is a bad request. */
export function kitOf(body: Record<string, unknown>): KitRecord {
  const { m, n, delayDays, parts } = body;
  if (!Number.isInteger(m) || !Number.isInteger(n)) throw badRequest();
  if ((m as number) < 2 || (m as number) > (n as number) || (n as number) > MAX_KIT_PARTS) {
    throw badRequest();
  }
  if (!WAITING_DAYS.includes(delayDays as number)) throw badRequest();
  const kitId = textField(body, 'kitId', 64);
  bytesField(body, 'kitId', KIT_ID_BYTES);
  const wrappedVmk = textField(body, 'wrappedVmk', MAX_WRAPPED_VMK);
  if (!/^v1\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+$/.test(wrappedVmk)) throw badRequest();
  if (!Array.isArray(parts) || parts.length !== n) throw badRequest();
  const records = parts.map((part) => partOf(part, n as number));
  if (new Set(records.map((part) => part.x)).size !== records.length) throw badRequest();
  return {
    kitId,
    m: m as number,
    n: n as number,
    delayDays: delayDays as number,
    wrappedVmk,
    parts: records.sort((a, b) => a.x - b.x),
  };
}

/** The signed-in caller's emergency kit: registered whole, described without its secrets. */
export function kitRoutes({ auth, kits }: { auth: Auth; kits: Kits }): Route[] {
  return [
    {
      method: 'GET',
      pattern: '/api/emergency/kit',
      handle(request) {
        const kit = kits.get(auth.caller(request).accountId);
        if (!kit) throw notFound();
        return {
          m: kit.m,
          n: kit.n,
          delayDays: kit.delayDays,
          createdAt: kit.createdAt,
          parts: kit.parts.map(({ x, holderLabel }) => ({ x, holderLabel })),
        };
      },
    },
    {
      method: 'PUT',
      pattern: '/api/emergency/kit',
      handle(request) {
        const { accountId } = auth.caller(request);
        kits.replace(accountId, kitOf(request.body));
        return {};
      },
    },
  ];
}
