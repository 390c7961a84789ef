import type { AccountRow } from './accounts';

/** The description of the signed-in account that GET /api/me and every completed sign-in answer. */
export function accountInfo(account: AccountRow) {
  return {
    id: account.id,
    email: account.email,
    role: account.role,
    record: JSON.parse(account.record) as unknown,
    ...(account.sign_public_key ? { signPublicKey: account.sign_public_key } : {}),
    ...(account.deletion_due_at !== null ? { deletionDueAt: account.deletion_due_at } : {}),
    suspended: account.suspended === 1,
    tenant: { readOnly: false },
    phoneSignin: {
      mode: account.phone_signin_mode,
      numberMatch: account.phone_number_match === 1,
      policy: { phoneUsable: true },
    },
  };
}
