import { ApiError, type ServiceClient } from '../api';
import {
  encryptVaultName,
  newSharedVaultKey,
  sealToPublicKey,
  unwrapKey,
  wrapKey,
  type Bytes,
} from '../crypto';
import { checkContactKey, contactStatus, loadContactPins } from './contacts';
import type { CheckedPerson, Person, SharingSession } from './types';

/** A member of a shared vault with their key status; the user is `self`. */
export interface VaultMember extends CheckedPerson {
  role: string;
  self: boolean;
}

/** What the vault operations need of a vault: its key while it is open. */
export interface SharedVaultLike {
  id: string;
  name: string;
  keyVersion: number;
  key: Bytes | null;
}

interface MemberRecord {
  userId: string;
  email: string;
  publicKey: string;
  role: string;
}

const vaultKeyOf = (vault: { key: Bytes | null }): Bytes => {
  if (!vault.key) throw new ApiError(423, 'vault_locked');
  return vault.key;
};

const membersOf = async (http: ServiceClient, vaultId: string): Promise<MemberRecord[]> =>
  (await http.get<{ members: MemberRecord[] }>(`/api/vaults/${vaultId}/members`)).members;

const personOf = (member: MemberRecord): Person => ({
  id: member.userId,
  email: member.email,
  publicKey: member.publicKey,
});

/** Makes a personal vault a shared one, its key sealed to the user's own public key. */
export async function convertToSharedVault<V extends SharedVaultLike>(
  http: ServiceClient,
  session: SharingSession,
  vault: V,
): Promise<V & { kind: 'shared'; locked: false }> {
  const ownerKeyWrapped = await sealToPublicKey(session.me.record.publicKey, vaultKeyOf(vault));
  await http.post(`/api/vaults/${vault.id}/convert`, { ownerKeyWrapped });
  return { ...vault, kind: 'shared', locked: false };
}

export async function listVaultMembers(
  http: ServiceClient,
  session: SharingSession,
  vault: { id: string },
): Promise<VaultMember[]> {
  const records = await membersOf(http, vault.id);
  const pins = await loadContactPins(http, session);
  const listed: VaultMember[] = [];
  for (const member of records) {
    if (member.userId === session.me.id) {
      listed.push({ ...personOf(member), role: member.role, self: true, verified: true });
      continue;
    }
    const status = await contactStatus(http, session, personOf(member), pins);
    listed.push({ ...status, role: member.role, self: false });
  }
  return listed;
}

export async function addVaultMember(
  http: ServiceClient,
  session: SharingSession,
  vault: SharedVaultLike,
  person: Person,
  role: string,
): Promise<CheckedPerson> {
  const checked = await checkContactKey(http, session, person);
  await http.post(`/api/vaults/${vault.id}/members`, {
    userId: person.id,
    keyWrapped: await sealToPublicKey(person.publicKey, vaultKeyOf(vault)),
    role,
    keyVersion: vault.keyVersion,
  });
  return checked;
}

/**
 * Removes a member by giving the vault a new key sealed to everyone else. The
 * folder keys stay as they are, wrapped again under the new vault key.
 */
export async function removeVaultMember<V extends SharedVaultLike>(
  http: ServiceClient,
  session: SharingSession,
  vault: V,
  userId: string,
): Promise<V & { key: Bytes; locked: false }> {
  const oldKey = vaultKeyOf(vault);
  const pins = await loadContactPins(http, session);
  const remaining = (await membersOf(http, vault.id)).filter((member) => member.userId !== userId);
  const publicKeys: Record<string, string> = {};
  for (const member of remaining) {
    if (member.userId === session.me.id) {
      publicKeys[member.userId] = session.me.record.publicKey;
      continue;
    }
    await checkContactKey(http, session, personOf(member), pins);
    publicKeys[member.userId] = member.publicKey;
  }
  const { vaultKey, sealedFor } = await newSharedVaultKey(publicKeys);
  const { folders } = await http.get<{
    folders: { id: string; wrappedFolderKey: string; keyVersion: number }[];
  }>(`/api/vaults/${vault.id}/folders`);
  const rewrapped = [];
  for (const folder of folders) {
    const folderKey = await unwrapKey(folder.wrappedFolderKey, oldKey);
    rewrapped.push({
      id: folder.id,
      wrappedFolderKey: await wrapKey(folderKey, vaultKey),
      // The key version it was read at: a folder re-keyed meanwhile is not given back its old key.
      keyVersion: folder.keyVersion,
    });
  }
  const answer = await http.post<{ keyVersion: number }>(`/api/vaults/${vault.id}/rotate`, {
    keyVersion: vault.keyVersion,
    encryptedName: await encryptVaultName(vaultKey, vault.id, vault.name),
    members: remaining.map((member) => ({
      userId: member.userId,
      keyWrapped: sealedFor[member.userId],
      role: member.role,
    })),
    folders: rewrapped,
  });
  session.vaultKeys?.delete(vault.id);
  return { ...vault, key: vaultKey, keyVersion: answer.keyVersion, locked: false };
}
