import Database from 'better-sqlite3';

export type Db = Database.Database;

/**
 * Each entry moves the schema one version up; `PRAGMA user_version` records
 * how many have run. Append new steps, never edit old ones.
 */
const migrations: readonly string[] = [
  `
  CREATE TABLE accounts (
    id TEXT PRIMARY KEY,
    email TEXT NOT NULL UNIQUE,
    auth_hash TEXT NOT NULL,
    record TEXT NOT NULL,
    role TEXT NOT NULL,
    sign_public_key TEXT,
    totp_secret BLOB NOT NULL,
    totp_confirmed INTEGER NOT NULL DEFAULT 0,
    totp_last_step INTEGER NOT NULL DEFAULT 0,
    failed_logins INTEGER NOT NULL DEFAULT 0,
    failed_since INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
  );
  CREATE TABLE sessions (
    token_hash BLOB PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    stage TEXT NOT NULL CHECK (stage IN ('totp_setup', 'totp', 'signed_in')),
    expires_at INTEGER NOT NULL
  );
  CREATE INDEX sessions_expiry ON sessions(expires_at);
  CREATE TABLE devices (
    id TEXT PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    platform TEXT NOT NULL,
    encrypted_name TEXT NOT NULL,
    box_public_key TEXT NOT NULL,
    sign_public_key TEXT NOT NULL,
    certificate TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    revoked_at INTEGER
  );
  CREATE INDEX devices_account ON devices(account_id);
  CREATE TABLE token_sets (
    id INTEGER PRIMARY KEY,
    device_id TEXT NOT NULL REFERENCES devices(id) ON DELETE CASCADE,
    access_hash BLOB NOT NULL UNIQUE,
    access_expires_at INTEGER NOT NULL,
    refresh_hash BLOB NOT NULL UNIQUE,
    refresh_expires_at INTEGER NOT NULL
  );
  CREATE INDEX token_sets_expiry ON token_sets(refresh_expires_at);
  CREATE TABLE token_nonces (
    device_id TEXT PRIMARY KEY REFERENCES devices(id) ON DELETE CASCADE,
    nonce BLOB NOT NULL,
    expires_at INTEGER NOT NULL
  );
  `,
  `
  ALTER TABLE devices ADD COLUMN last_seen_at INTEGER;
  ALTER TABLE accounts ADD COLUMN phone_signin_mode TEXT NOT NULL DEFAULT 'off';
  ALTER TABLE accounts ADD COLUMN phone_number_match INTEGER NOT NULL DEFAULT 1;
  CREATE TABLE clips (
    id TEXT PRIMARY KEY,
    from_device_id TEXT NOT NULL REFERENCES devices(id) ON DELETE CASCADE,
    to_device_id TEXT NOT NULL REFERENCES devices(id) ON DELETE CASCADE,
    sealed TEXT NOT NULL,
    signature TEXT NOT NULL,
    created_at INTEGER NOT NULL
  );
  CREATE INDEX clips_target ON clips(to_device_id);
  CREATE TABLE audit_events (
    id INTEGER PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    device_id TEXT NOT NULL REFERENCES devices(id) ON DELETE CASCADE,
    action TEXT NOT NULL,
    detail TEXT NOT NULL,
    received_at INTEGER NOT NULL
  );
  CREATE INDEX audit_events_account ON audit_events(account_id, id);
  CREATE TABLE phone_requests (
    id TEXT PRIMARY KEY,
    kind TEXT NOT NULL CHECK (kind IN ('signin', 'free', 'unlock')),
    account_id TEXT REFERENCES accounts(id) ON DELETE CASCADE,
    requester_hash BLOB,
    requester_device_id TEXT,
    request_public_key TEXT NOT NULL,
    platform TEXT NOT NULL,
    name TEXT NOT NULL,
    number INTEGER,
    choices TEXT,
    status TEXT NOT NULL,
    sealed_vmk TEXT,
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL
  );
  CREATE INDEX phone_requests_account ON phone_requests(account_id);
  CREATE TABLE tenants (
    id TEXT PRIMARY KEY,
    sign_public_key TEXT,
    sealed TEXT,
    policy TEXT,
    created_at INTEGER NOT NULL
  );
  CREATE TABLE tenant_members (
    account_id TEXT PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
    tenant_id TEXT NOT NULL REFERENCES tenants(id) ON DELETE CASCADE
  );
  CREATE TABLE tenant_pins (
    account_id TEXT PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
    sealed_pin TEXT NOT NULL
  );
  `,
  // Vault records, file chunks, reminders and self-destruct times. Every
  // change takes the next tick of the sync clock and stamps the rows it
  // touched (`seq`). Databases of version 2 may hold these tables already
  // (they were once created at start), hence IF NOT EXISTS in this step alone.
  `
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
  CREATE TABLE IF NOT EXISTS file_chunks (
    file_id TEXT NOT NULL REFERENCES files(id) ON DELETE CASCADE,
    n INTEGER NOT NULL,
    bytes BLOB NOT NULL,
    PRIMARY KEY (file_id, n)
  );
  CREATE TABLE IF NOT EXISTS item_reminders (
    item_id TEXT PRIMARY KEY REFERENCES items(id) ON DELETE CASCADE,
    email TEXT NOT NULL,
    expires_on TEXT NOT NULL,
    lead_days INTEGER NOT NULL
  );
  CREATE TABLE IF NOT EXISTS vault_destroy (
    vault_id TEXT PRIMARY KEY REFERENCES vaults(id) ON DELETE CASCADE,
    destroy_after TEXT NOT NULL,
    grace_minutes INTEGER NOT NULL,
    pending_at TEXT
  );
  `,
  // Account deletion and the pause of phone requests after repeated denials.
  `
  ALTER TABLE accounts ADD COLUMN deletion_due_at INTEGER;
  ALTER TABLE accounts ADD COLUMN phone_denials INTEGER NOT NULL DEFAULT 0;
  ALTER TABLE accounts ADD COLUMN phone_denied_at INTEGER NOT NULL DEFAULT 0;
  `,
  `
  CREATE TABLE device_push (
    device_id TEXT PRIMARY KEY REFERENCES devices(id) ON DELETE CASCADE,
    kind TEXT NOT NULL CHECK (kind IN ('fcm', 'apns')),
    token TEXT NOT NULL,
    updated_at INTEGER NOT NULL
  );
  `,
  // Account passkeys: WebAuthn credentials that serve as the second factor.
  `
  CREATE TABLE passkeys (
    id TEXT PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    public_key BLOB NOT NULL,
    counter INTEGER NOT NULL,
    transports TEXT NOT NULL,
    label TEXT NOT NULL,
    added_at INTEGER NOT NULL,
    last_used_at INTEGER
  );
  CREATE INDEX passkeys_account ON passkeys(account_id);
  `,
  // Emergency kits: the wrapped master key and, per key part, its fingerprint and holder.
  `
  CREATE TABLE emergency_kits (
    account_id TEXT PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
    kit_id TEXT NOT NULL,
    m INTEGER NOT NULL,
    n INTEGER NOT NULL,
    delay_days INTEGER NOT NULL,
    wrapped_vmk TEXT NOT NULL,
    created_at TEXT NOT NULL
  );
  CREATE TABLE emergency_kit_parts (
    account_id TEXT NOT NULL REFERENCES emergency_kits(account_id) ON DELETE CASCADE,
    x INTEGER NOT NULL,
    fingerprint TEXT NOT NULL,
    holder_label TEXT NOT NULL,
    PRIMARY KEY (account_id, x)
  );
  `,
  // Each account's sealed pins of the public keys of people it shares with.
  `
  CREATE TABLE contact_pins (
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    contact_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    sealed_pin TEXT NOT NULL,
    PRIMARY KEY (account_id, contact_id)
  );
  `,
  // Organisation member certificates and offboarding; groups, their folder
  // grants, and the group a share came through.
  `
  ALTER TABLE tenant_members ADD COLUMN certificate TEXT;
  ALTER TABLE tenant_members ADD COLUMN offboarded_at INTEGER;
  CREATE TABLE groups (
    id TEXT PRIMARY KEY,
    tenant_id TEXT NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    name TEXT NOT NULL COLLATE NOCASE,
    created_at INTEGER NOT NULL,
    UNIQUE (tenant_id, name)
  );
  CREATE TABLE group_members (
    group_id TEXT NOT NULL REFERENCES groups(id) ON DELETE CASCADE,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    PRIMARY KEY (group_id, account_id)
  );
  CREATE INDEX group_members_account ON group_members(account_id);
  CREATE TABLE group_grants (
    folder_id TEXT NOT NULL REFERENCES folders(id) ON DELETE CASCADE,
    group_id TEXT NOT NULL REFERENCES groups(id) ON DELETE CASCADE,
    access TEXT NOT NULL CHECK (access IN ('read', 'write', 'fill')),
    granted_by TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    PRIMARY KEY (folder_id, group_id)
  );
  CREATE INDEX group_grants_group ON group_grants(group_id);
  ALTER TABLE folder_shares ADD COLUMN group_id TEXT;
  `,
  // Household invitations: one open invitation per e-mail, found by the hash of its token.
  `
  CREATE TABLE household_invites (
    id TEXT PRIMARY KEY,
    tenant_id TEXT NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    email TEXT NOT NULL UNIQUE,
    role TEXT NOT NULL CHECK (role IN ('admin', 'member', 'beneficiary')),
    token_hash BLOB NOT NULL UNIQUE,
    invited_by TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    expires_at INTEGER NOT NULL
  );
  CREATE INDEX household_invites_tenant ON household_invites(tenant_id);
  `,
  // Emergency requests: key holders' fingerprints, the claim and the grant of the
  // owner's sealed master key; and the partner an owner names instead of a kit.
  `
  CREATE TABLE emergency_requests (
    id TEXT PRIMARY KEY,
    code TEXT NOT NULL UNIQUE,
    owner_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    kind TEXT NOT NULL CHECK (kind IN ('kit', 'nominee')),
    kit_id TEXT,
    need INTEGER NOT NULL,
    delay_days INTEGER NOT NULL,
    state TEXT NOT NULL CHECK (state IN ('collecting', 'waiting', 'cancelled')),
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL,
    release_at INTEGER,
    nominee_id TEXT REFERENCES accounts(id) ON DELETE CASCADE,
    claimed_by TEXT REFERENCES accounts(id) ON DELETE SET NULL,
    granted_at INTEGER
  );
  CREATE INDEX emergency_requests_owner ON emergency_requests(owner_id);
  CREATE TABLE emergency_request_parts (
    request_id TEXT NOT NULL REFERENCES emergency_requests(id) ON DELETE CASCADE,
    fingerprint TEXT NOT NULL,
    PRIMARY KEY (request_id, fingerprint)
  );
  CREATE TABLE emergency_grants (
    owner_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    receiver_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    sealed_vmk TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (owner_id, receiver_id)
  );
  CREATE INDEX emergency_grants_receiver ON emergency_grants(receiver_id);
  CREATE TABLE emergency_nominees (
    owner_id TEXT PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
    nominee_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    sealed_vmk TEXT NOT NULL,
    delay_days INTEGER NOT NULL
  );
  CREATE INDEX emergency_nominees_nominee ON emergency_nominees(nominee_id);
  `,
  // Administrator recovery: the organisation's certified recovery key, each
  // member's agreement (the master key sealed to that key), and the requests,
  // found by the hash of the link token.
  `
  ALTER TABLE tenants ADD COLUMN recovery TEXT;
  CREATE TABLE recovery_enrolments (
    account_id TEXT PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
    tenant_id TEXT NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    recovery_public_key TEXT NOT NULL,
    sealed_vmk TEXT NOT NULL
  );
  CREATE INDEX recovery_enrolments_tenant ON recovery_enrolments(tenant_id);
  CREATE TABLE recovery_requests (
    id TEXT PRIMARY KEY,
    tenant_id TEXT NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    started_by TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    state TEXT NOT NULL CHECK (state IN ('started', 'keyed', 'answered', 'done', 'cancelled')),
    token_hash BLOB NOT NULL UNIQUE,
    request_public_key TEXT,
    reset_secret_hash BLOB,
    resealed_vmk TEXT,
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL
  );
  CREATE INDEX recovery_requests_tenant ON recovery_requests(tenant_id);
  CREATE INDEX recovery_requests_account ON recovery_requests(account_id);
  `,
  // Whether a device can approve phone requests, as the device itself last said; null until it does.
  `
  ALTER TABLE devices ADD COLUMN can_approve INTEGER;
  `,
  // Resellers, the accounts they serve and the checklists they publish to them.
  `
  CREATE TABLE resellers (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL
  );
  CREATE TABLE reseller_customers (
    account_id TEXT PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
    reseller_id TEXT NOT NULL REFERENCES resellers(id) ON DELETE CASCADE
  );
  CREATE INDEX reseller_customers_reseller ON reseller_customers(reseller_id);
  CREATE TABLE reseller_checklists (
    reseller_id TEXT NOT NULL REFERENCES resellers(id) ON DELETE CASCADE,
    id TEXT NOT NULL,
    position INTEGER NOT NULL,
    title TEXT NOT NULL,
    sections TEXT NOT NULL,
    PRIMARY KEY (reseller_id, id)
  );
  `,
  // Events the service records itself (sign-ins, vaults, kits...) have no device behind them.
  `
  CREATE TABLE audit_events_next (
    id INTEGER PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    device_id TEXT REFERENCES devices(id) ON DELETE CASCADE,
    action TEXT NOT NULL,
    detail TEXT NOT NULL,
    received_at INTEGER NOT NULL
  );
  INSERT INTO audit_events_next SELECT id, account_id, device_id, action, detail, received_at
    FROM audit_events;
  DROP TABLE audit_events;
  ALTER TABLE audit_events_next RENAME TO audit_events;
  CREATE INDEX audit_events_account ON audit_events(account_id, id);
  `,
  // An operator can suspend an account; it then sees only its own state.
  `
  ALTER TABLE accounts ADD COLUMN suspended INTEGER NOT NULL DEFAULT 0;
  `,
  // Emergency request codes are kept as their SHA-256, like every other bearer
  // secret, and sealed with the service key for showing back to the owner and
  // the nominee; "code" then holds the request's id. The service moves rows of
  // the earlier form when it starts, as only it holds the key.
  `
  ALTER TABLE emergency_requests ADD COLUMN code_hash BLOB;
  ALTER TABLE emergency_requests ADD COLUMN code_sealed BLOB;
  CREATE UNIQUE INDEX emergency_requests_code_hash ON emergency_requests(code_hash);
  `,
];

/** Opens (or creates) the database at `path`, ":memory:" for one that lives only in this process. */
export function openDatabase(path: string): Db {
  const db = new Database(path);
  if (path !== ':memory:') db.pragma('journal_mode = WAL');
  db.pragma('foreign_keys = ON');
  // Deleted rows are overwritten, so what a deletion removes leaves the file.
  db.pragma('secure_delete = ON');
  const version = db.pragma('user_version', { simple: true }) as number;
  if (version > migrations.length) {
    db.close();
    throw new Error(
      `database ${path} has schema version ${version}, newer than this service knows`,
    );
  }
  db.transaction(() => {
    for (const [index, step] of migrations.entries()) {
      if (index < version) continue;
      db.exec(step);
      db.pragma(`user_version = ${index + 1}`);
    }
  })();
  return db;
}
