import { ApiError, type ServiceClient } from '../api';
import {
  decryptVaultName,
  encryptVaultName,
  newVaultKey,
  openSealed,
  unwrapKey,
  type Bytes,
} from '../crypto';
import type { VaultRecord } from '../sync';
import { createFolder } from './folders';
import { newId, type OpsSession, type OpsVault } from './types';

/** A vault as the vault list answers it: its synchronised record and its settings. */
interface ListedVault extends VaultRecord {
  createdByMe?: boolean;
  destroyAfter?: string | null;
  destroyGraceMinutes?: number;
  destroyPendingAt?: string | null;
}

export const defaultFolders = [
  'Passwords',
  'Money',
  'Medical',
  'Documents & IDs',
  'People to contact',
  'Letters',
] as const;

const nameOrEmpty = (key: Bytes, id: string, text: string | undefined): Promise<string> =>
  decryptVaultName(key, id, text ?? '').catch(() => '');

async function openListed(record: ListedVault, session: OpsSession): Promise<OpsVault> {
  const described = {
    id: record.id,
    kind: record.kind,
    role: record.role,
    keyVersion: record.keyVersion,
    readOnly: false,
    createdByMe: record.createdByMe === true,
    destroyAfter: record.destroyAfter ?? null,
    destroyGraceMinutes: record.destroyGraceMinutes ?? 0,
    destroyPendingAt: record.destroyPendingAt ?? null,
  };
  if (record.locked) {
    const held = session.vaultKeys?.get(record.id) ?? null;
    const name = held
      ? await nameOrEmpty(held, record.id, record.encryptedName)
      : await nameOrEmpty(session.vmk, record.id, record.lockedName);
    return {
      ...described,
      key: held,
      name,
      locked: true,
      ...(record.lockKdf ? { lockKdf: record.lockKdf } : {}),
      keyWrapped: record.keyWrapped,
    };
  }
  const key =
    record.kind === 'personal'
      ? await unwrapKey(record.keyWrapped, session.vmk)
      : await openSealed(record.keyWrapped, session.keyPair);
  return { ...described, key, name: await decryptVaultName(key, record.id, record.encryptedName) };
}

export async function listVaults(http: ServiceClient, session: OpsSession): Promise<OpsVault[]> {
  const { vaults } = await http.get<{ vaults: ListedVault[] }>('/api/vaults');
  return Promise.all(vaults.map((record) => openListed(record, session)));
}

export async function reloadVault(
  http: ServiceClient,
  session: OpsSession,
  vault: { id: string },
): Promise<OpsVault> {
  const found = (await listVaults(http, session)).find((listed) => listed.id === vault.id);
  if (!found) throw new ApiError(404, 'not_found');
  return found;
}

/** The vault of someone whose vault master key the caller holds. */
export async function openInheritedVault<E extends object>(
  record: { id: string; keyVersion: number; keyWrapped: string; encryptedName: string },
  vmk: Bytes,
  extra: E = {} as E,
): Promise<OpsVault & E> {
  const key = await unwrapKey(record.keyWrapped, vmk);
  const name = await decryptVaultName(key, record.id, record.encryptedName);
  return {
    id: record.id,
    kind: 'personal',
    role: 'inherited',
    keyVersion: record.keyVersion,
    key,
    name,
    readOnly: true,
    ...extra,
  };
}

export async function createVault(
  http: ServiceClient,
  session: OpsSession,
  name: string,
): Promise<OpsVault> {
  const id = newId();
  const { vaultKey, wrappedVaultKey } = await newVaultKey(session.vmk);
  const encryptedName = await encryptVaultName(vaultKey, id, name);
  await http.post('/api/vaults', {
    id,
    kind: 'personal',
    encryptedName,
    keyWrapped: wrappedVaultKey,
  });
  return {
    id,
    kind: 'personal',
    role: 'owner',
    keyVersion: 1,
    key: vaultKey,
    name,
    readOnly: false,
    createdByMe: true,
    destroyAfter: null,
    destroyGraceMinutes: 0,
    destroyPendingAt: null,
  };
}

export async function renameVault(
  http: ServiceClient,
  vault: OpsVault,
  name: string,
  session?: OpsSession,
): Promise<void> {
  if (!vault.key) throw new ApiError(423, 'vault_locked');
  const body: Record<string, unknown> = {
    encryptedName: await encryptVaultName(vault.key, vault.id, name),
    keyVersion: vault.keyVersion,
  };
  if (vault.locked && session)
    body.lockedName = await encryptVaultName(session.vmk, vault.id, name);
  await http.put(`/api/vaults/${vault.id}`, body);
}

export interface EnsureOptions {
  name?: string;
  folders?: readonly string[];
  after?: (vault: OpsVault) => unknown;
}

/** The vault list, with a personal vault (and its first folders) made when there is none. */
export async function ensurePersonalVault(
  http: ServiceClient,
  session: OpsSession,
  options: EnsureOptions = {},
): Promise<OpsVault[]> {
  const vaults = await listVaults(http, session);
  if (vaults.some((vault) => vault.kind === 'personal')) return vaults;
  const beneficiary = session.me.role === 'beneficiary';
  const { name = 'My vault', folders = beneficiary ? [] : defaultFolders, after } = options;
  const vault = await createVault(http, session, name);
  for (const folderName of folders) await createFolder(http, vault, folderName);
  if (after && !beneficiary) await after(vault);
  return [...vaults, vault];
}

/** Self-destruct time of a vault; `at` nothing clears it. */
export async function setDestroyAfter(
  http: ServiceClient,
  vault: OpsVault,
  at?: Date | string | null,
  graceMinutes = 0,
): Promise<OpsVault> {
  const iso = at ? new Date(at).toISOString() : null;
  await http.put(`/api/vaults/${vault.id}/destroy-after`, { at: iso, graceMinutes });
  return {
    ...vault,
    destroyAfter: iso,
    destroyGraceMinutes: iso ? graceMinutes : 0,
    destroyPendingAt: null,
  };
}

export async function deleteVault(http: ServiceClient, vault: { id: string }): Promise<void> {
  await http.del(`/api/vaults/${vault.id}`);
}
