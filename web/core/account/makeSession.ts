import type { AccountInfo, OpenedKeys, Session } from './types';

/** The one way a session is built, so that every way in yields the same fields. */
export function makeSession(info: AccountInfo, keys: OpenedKeys): Session {
  return {
    me: {
      id: info.id,
      email: info.email,
      role: info.role,
      record: info.record,
      signPublicKey: info.signPublicKey ?? null,
      deletionDueAt: info.deletionDueAt ?? null,
      ...(info.suspended ? { suspended: true } : {}),
    },
    vmk: keys.vmk,
    keyPair: keys.keyPair,
  };
}
