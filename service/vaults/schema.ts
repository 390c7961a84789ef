import type { Db } from '../db/schema';

/**
 * Vault records and their change clock. Every change takes the next tick of
 * the clock and stamps the rows it touched (`seq`); synchronisation answers the
 * rows stamped after a client's cursor. Created when missing, so that this
 * group of tables stands beside the numbered migrations of the account tables.
 */
const VAULT_TABLES = `
  CREATE TABLE IF NOT EXISTS sync_clock (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    seq INTEGER NOT NULL
  );
  INSERT OR IGNORE INTO sync_clock (id, seq) VALUES (1, 0);
  CREATE TABLE IF NOT EXISTS vaults (
    id TEXT PRIMARY KEY,
    kind TEXT NOT NULL,
    key_version INTEGER NOT NULL,
    encrypted_name TEXT NOT NULL,
    created_by TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    created_at INTEGER NOT NULL,
    seq INTEGER NOT NULL
  );
  CREATE TABLE IF NOT EXISTS vault_members (
    vault_id TEXT NOT NULL REFERENCES vaults(id) ON DELETE CASCADE,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    role TEXT NOT NULL,
    key_wrapped TEXT NOT NULL,
    locked_name TEXT,
    lock_kdf TEXT,
    seq INTEGER NOT NULL,
    PRIMARY KEY (vault_id, account_id)
  );
  CREATE INDEX IF NOT EXISTS vault_members_account ON vault_members(account_id);
  CREATE TABLE IF NOT EXISTS folders (
    id TEXT PRIMARY KEY,
    vault_id TEXT NOT NULL REFERENCES vaults(id) ON DELETE CASCADE,
    parent_id TEXT,
    wrapped_folder_key TEXT NOT NULL,
    encrypted_name TEXT NOT NULL,
    key_version INTEGER NOT NULL,
    seq INTEGER NOT NULL
  );
  CREATE INDEX IF NOT EXISTS folders_vault ON folders(vault_id);
  CREATE INDEX IF NOT EXISTS folders_parent ON folders(parent_id);
  CREATE TABLE IF NOT EXISTS folder_shares (
    folder_id TEXT NOT NULL REFERENCES folders(id) ON DELETE CASCADE,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    sealed_folder_key TEXT NOT NULL,
    access TEXT NOT NULL CHECK (access IN ('read', 'write', 'fill')),
    shared_by TEXT NOT NULL,
    seq INTEGER NOT NULL,
    PRIMARY KEY (folder_id, account_id)
  );
  CREATE INDEX IF NOT EXISTS folder_shares_account ON folder_shares(account_id);
  CREATE TABLE IF NOT EXISTS items (
    id TEXT PRIMARY KEY,
    folder_id TEXT NOT NULL REFERENCES folders(id) ON DELETE CASCADE,
    version INTEGER NOT NULL,
    ciphertext TEXT NOT NULL,
    seq INTEGER NOT NULL
  );
  CREATE INDEX IF NOT EXISTS items_folder ON items(folder_id, seq);
  CREATE TABLE IF NOT EXISTS files (
    id TEXT PRIMARY KEY,
    folder_id TEXT NOT NULL REFERENCES folders(id) ON DELETE CASCADE,
    wrapped_file_key TEXT NOT NULL,
    header TEXT NOT NULL,
    key_version INTEGER NOT NULL,
    size INTEGER NOT NULL,
    chunk_count INTEGER NOT NULL,
    committed INTEGER NOT NULL DEFAULT 0,
    seq INTEGER NOT NULL
  );
  CREATE INDEX IF NOT EXISTS files_folder ON files(folder_id, seq);
  CREATE TABLE IF NOT EXISTS tombstones (
    seq INTEGER PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    kind TEXT NOT NULL CHECK (kind IN ('member', 'share', 'folder', 'item', 'file')),
    record_id TEXT NOT NULL
  );
  CREATE INDEX IF NOT EXISTS tombstones_account ON tombstones(account_id, seq);
  CREATE TABLE IF NOT EXISTS sealed_prefs (
    account_id TEXT PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
    sealed TEXT NOT NULL,
    seq INTEGER NOT NULL
  );
`;

export function ensureVaultTables(db: Db): void {
  db.exec(VAULT_TABLES);
}
