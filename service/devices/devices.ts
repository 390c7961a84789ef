import type { ServiceContext } from '../context';

export interface DeviceRow {
  id: string;
  account_id: string;
  platform: string;
  sign_public_key: string;
  created_at: number;
  revoked_at: number | null;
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

/** Devices as their account registered them: public keys, certificate and encrypted name. */
export function createDevices({ db, now }: ServiceContext) {
  const insert = db.prepare(
    `INSERT INTO devices (id, account_id, platform, encrypted_name, box_public_key, sign_public_key, certificate, created_at)
     VALUES (@id, @accountId, @platform, @encryptedName, @boxPublicKey, @signPublicKey, @certificate, @createdAt)
     ON CONFLICT (id) DO NOTHING`,
  );
  const select = db.prepare<[string], DeviceRow>(
    'SELECT id, account_id, platform, sign_public_key, created_at, revoked_at FROM devices WHERE id = ?',
  );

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
    owned(accountId: string, id: string): DeviceRow | undefined {
      const device = select.get(id);
      return device?.account_id === accountId ? device : undefined;
    },
  };
}

export type Devices = ReturnType<typeof createDevices>;
