import type { ServiceContext } from '../context';

export interface KitPartRecord {
  x: number;
  fingerprint: string;
  holderLabel: string;
}

/** A kit as the owner's client registers it: no word, code or key of a part, only fingerprints. */
export interface KitRecord {
  kitId: string;
  m: number;
  n: number;
  delayDays: number;
  wrappedVmk: string;
  parts: KitPartRecord[];
}

export interface StoredKit extends KitRecord {
  createdAt: string;
}

export interface Kits {
  /** Replaces the account's kit, parts and all. */
  replace(accountId: string, kit: KitRecord): void;
  get(accountId: string): StoredKit | undefined;
}

interface KitRow {
  kit_id: string;
  m: number;
  n: number;
  delay_days: number;
  wrapped_vmk: string;
  created_at: string;
}

export function createKits({ db, now }: ServiceContext): Kits {
  const removeKit = db.prepare('DELETE FROM emergency_kits WHERE account_id = ?');
  const insertKit = db.prepare(
    `INSERT INTO emergency_kits (account_id, kit_id, m, n, delay_days, wrapped_vmk, created_at)
     VALUES (?, ?, ?, ?, ?, ?, ?)`,
  );
  const insertPart = db.prepare(
    'INSERT INTO emergency_kit_parts (account_id, x, fingerprint, holder_label) VALUES (?, ?, ?, ?)',
  );
  const selectKit = db.prepare<[string], KitRow>(
    'SELECT kit_id, m, n, delay_days, wrapped_vmk, created_at FROM emergency_kits WHERE account_id = ?',
  );
  const selectParts = db.prepare<
    [string],
    { x: number; fingerprint: string; holder_label: string }
  >('SELECT x, fingerprint, holder_label FROM emergency_kit_parts WHERE account_id = ? ORDER BY x');
  const replace = db.transaction((accountId: string, kit: KitRecord) => {
    removeKit.run(accountId);
    insertKit.run(
      accountId,
      kit.kitId,
      kit.m,
      kit.n,
      kit.delayDays,
      kit.wrappedVmk,
      new Date(now()).toISOString(),
    );
    for (const part of kit.parts)
      insertPart.run(accountId, part.x, part.fingerprint, part.holderLabel);
  });
  return {
    replace,
    get(accountId) {
      const row = selectKit.get(accountId);
      if (!row) return undefined;
      return {
        kitId: row.kit_id,
        m: row.m,
        n: row.n,
        delayDays: row.delay_days,
        wrappedVmk: row.wrapped_vmk,
        createdAt: row.created_at,
        parts: selectParts.all(accountId).map(({ x, fingerprint, holder_label }) => ({
          x,
          fingerprint,
          holderLabel: holder_label,
        })),
      };
    },
  };
}
