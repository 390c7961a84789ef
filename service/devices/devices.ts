import type { ServiceContext } from '../context';

export interface DeviceRow {
  id: string;
  account_id: string;
  platform: string;
  encrypted_name: string;
  box_public_key: string;
  sign_public_key: string;
  certificate: string;
  created_at: number;
  last_seen_at: number | null;
  revoked_at: number | null;
  can_approve: number | null;
}

export interface NewDevice {
  id: string;
  accountId: string;
  platform: string;
  encryptedName: string;
  boxPublicKey: string;
  signPublicKey: string;
  certificate: string;
}

export const pushKinds = ['fcm', 'apns'] as const;
export type PushKind = (typeof pushKinds)[number];

/** Devices as their account registered them: public keys, certificate and encrypted name. */
export function createDevices({ db, now }: ServiceContext) {
  const insert = db.prepare(
    `INSERT INTO devices (id, account_id, platform, encrypted_name, box_public_key, sign_public_key, certificate, created_at)
     VALUES (@id, @accountId, @platform, @encryptedName, @boxPublicKey, @signPublicKey, @certificate, @createdAt)
     ON CONFLICT (id) DO NOTHING`,
  );
  const select = db.prepare<[string], DeviceRow>('SELECT * FROM devices WHERE id = ?');
  const ofAccount = db.prepare<[string], DeviceRow>(
    'SELECT * FROM devices WHERE account_id = ? ORDER BY created_at, rowid',
  );
  const revoke = db.prepare(
    'UPDATE devices SET revoked_at = ? WHERE id = ? AND revoked_at IS NULL',
  );
  const canApprove = db.prepare('UPDATE devices SET can_approve = ? WHERE id = ?');
  const seen = db.prepare('UPDATE devices SET last_seen_at = ? WHERE id = ?');
  const putPush = db.prepare(
    `INSERT INTO device_push (device_id, kind, token, updated_at) VALUES (?, ?, ?, ?)
     ON CONFLICT (device_id) DO UPDATE SET kind = excluded.kind, token = excluded.token,
       updated_at = excluded.updated_at`,
  );

  const owned = (accountId: string, id: string): DeviceRow | undefined => {
    const device = select.get(id);
    return device?.account_id === accountId ? device : undefined;
  };

  return {
    /** The stored device, or undefined when the id is already taken. */
    add(device: NewDevice): DeviceRow | undefined {
      const added = insert.run({ ...device, createdAt: now() }).changes === 1;
      return added ? select.get(device.id) : undefined;
    },

    byId(id: string): DeviceRow | undefined {
      return select.get(id);
    },

    /** The device only when it belongs to the account. */
    owned,

    /** The device only when it belongs to the account and is not revoked. */
    live(accountId: string, id: string): DeviceRow | undefined {
      const device = owned(accountId, id);
      return device?.revoked_at === null ? device : undefined;
    },

    /** Every device of the account, revoked ones included, oldest first. */
    list(accountId: string): DeviceRow[] {
      return ofAccount.all(accountId);
    },

    /**
     * Marks the device revoked; false when it already was. Its tokens stay so
     * that its requests are refused as "device_revoked" rather than as unknown.
     */
    revoke(id: string): boolean {
      return revoke.run(now(), id).changes === 1;
    },

    touch(id: string): void {
      seen.run(now(), id);
    },

    /** Records whether the device says it can approve phone requests. */
    setCanApprove(id: string, value: boolean): void {
      canApprove.run(value ? 1 : 0, id);
    },

    /** Where the device's push notices go; one registration per device, replaced by the next. */
    setPush(id: string, kind: PushKind, token: string): void {
      putPush.run(id, kind, token, now());
    },
  };
}

export type Devices = ReturnType<typeof createDevices>;
