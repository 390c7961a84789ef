import Database from 'better-sqlite3';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { ServiceContext } from '../context';
import { createFileStore } from '../files/fileStore';
import { createReminders } from '../reminders/reminders';
import { createVaultAdmin } from '../vaultAdmin/vaultAdmin';
import { createVaultStore } from '../vaults/vaultStore';
import { openDatabase, type Db } from './schema';

const VERSION_2 = readFileSync(join(import.meta.dirname, 'fixtures', 'version-2.sql'), 'utf8');

let dir: string;
let path: string;

beforeEach(() => {
  dir = mkdtempSync(join(tmpdir(), 'tessalock-schema-'));
  path = join(dir, 'service.sqlite');
});
afterEach(() => rmSync(dir, { recursive: true, force: true }));

/** Writes a database file from SQL text, as an older service left it. */
function writeDatabase(sql: string): void {
  const db = new Database(path);
  db.exec(sql);
  db.close();
}

/** Every table's columns, indexes and foreign keys: what the code relies on, not the DDL's wording. */
function shape(db: Db) {
  const tables = db
    .prepare<[], { name: string }>(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name",
    )
    .all()
    .map(({ name }) => name);
  return Object.fromEntries(
    tables.map((table) => [
      table,
      {
        columns: db.pragma(`table_info(${table})`),
        indexes: (db.pragma(`index_list(${table})`) as { name: string }[])
          .map((index) => ({ ...index, columns: db.pragma(`index_info(${index.name})`) }))
          .sort((a, b) => a.name.localeCompare(b.name)),
        foreignKeys: db.pragma(`foreign_key_list(${table})`),
      },
    ]),
  );
}

const version = (db: Db) => db.pragma('user_version', { simple: true }) as number;

describe('openDatabase', () => {
  it('upgrades a version 2 database to the shape of a new one, keeping its rows', () => {
    const fresh = openDatabase(':memory:');
    writeDatabase(VERSION_2);

    const db = openDatabase(path);

    expect(version(db)).toBe(version(fresh));
    expect(shape(db)).toEqual(shape(fresh));
    expect(db.prepare('SELECT seq FROM sync_clock').get()).toEqual({ seq: 5 });
    const context = { db, now: () => 0 } as unknown as ServiceContext;
    const store = createVaultStore(context);
    expect(store.listItems('ann', 'f1').items).toMatchObject([{ id: 'i1', ciphertext: 'v1.item' }]);
    expect(createReminders(context).get('ann', 'i1')).toEqual({
      email: 'ann@example.com',
      expiresOn: '2027-01-31',
      leadDays: 14,
    });
    expect(createFileStore(context, store.clock).chunk('ann', 'file1', 0)).toEqual(
      Buffer.alloc(20, 7),
    );
    expect(createVaultAdmin(context, store.clock).list('ann')).toMatchObject([
      { id: 'home', destroyAfter: '2027-06-01T00:00:00Z' },
    ]);
    expect(store.clock.tick()).toBe(6);
    db.close();
    fresh.close();
  });

  it('upgrades a version 2 database written before the vault tables existed', () => {
    const fresh = openDatabase(':memory:');
    const accountTables = VERSION_2.slice(0, VERSION_2.indexOf('CREATE TABLE sync_clock'));
    writeDatabase(accountTables);

    const db = openDatabase(path);

    expect(shape(db)).toEqual(shape(fresh));
    expect(db.prepare('SELECT seq FROM sync_clock').get()).toEqual({ seq: 0 });
    db.close();
    fresh.close();
  });

  it('opens its own database again without change', () => {
    openDatabase(path).close();
    const before = new Database(path);
    const expected = { version: version(before), shape: shape(before) };
    before.close();

    const db = openDatabase(path);

    expect({ version: version(db), shape: shape(db) }).toEqual(expected);
    db.close();
  });

  it('refuses a database newer than it knows, leaving it untouched', () => {
    writeDatabase('PRAGMA user_version = 999;');

    expect(() => openDatabase(path)).toThrow(/schema version 999, newer than this service knows/);
    const db = new Database(path);
    expect(version(db)).toBe(999);
    db.close();
  });
});
