import type { DecryptedFolder, DecryptedVault } from '../../core/vault';
import { isPasswordsVault } from '../../passwords/passwords';
import { IMPORT_INTO_KEY } from '../../passwords/usePasswordsScreen';

/** What the target choice reads of the passwords client. */
export interface TargetData {
  readonly vaults: readonly DecryptedVault[];
  readonly folders: readonly DecryptedFolder[];
}

export interface ImportTarget {
  vaultId: string;
  /** Empty: the folders of the file. */
  listId: string;
}

/** Vaults an import may write to: open, readable, and not inherited. */
export function offeredVaults(data: TargetData): DecryptedVault[] {
  return data.vaults.filter((vault) => vault.key && !vault.error && vault.role !== 'inherited');
}

/**
 * The lists of a vault that entries may go into: open, writable, not document folders. The
 * same lists receive the entries whose folder name matches one of them.
 */
export function writableLists(data: TargetData, vaultId: string): DecryptedFolder[] {
  return data.folders.filter(
    (folder) =>
      folder.vaultId === vaultId &&
      folder.key &&
      !folder.error &&
      folder.access === 'write' &&
      folder.kind !== 'folder',
  );
}

/** The list the passwords screen showed last in this tab, if storage can tell. */
export function rememberedList(): string | null {
  try {
    return sessionStorage.getItem(IMPORT_INTO_KEY) || null;
  } catch {
    return null;
  }
}

/**
 * Where a freshly opened export goes: the list the passwords screen showed when it can take
 * the entries, else the vault already chosen, the "Passwords" vault, the first personal
 * vault or the first offered one, into the file's own folders.
 */
export function chooseTarget(
  data: TargetData,
  chosenVaultId: string,
  listId: string | null,
): ImportTarget {
  const offered = offeredVaults(data);
  const list = listId ? data.folders.find((folder) => folder.id === listId) : undefined;
  if (
    list?.vaultId &&
    offered.some((vault) => vault.id === list.vaultId) &&
    writableLists(data, list.vaultId).includes(list)
  ) {
    return { vaultId: list.vaultId, listId: list.id };
  }
  const kept = offered.find((vault) => vault.id === chosenVaultId);
  const vault =
    kept ??
    offered.find(isPasswordsVault) ??
    offered.find((one) => one.kind === 'personal') ??
    offered[0];
  return { vaultId: vault?.id ?? '', listId: '' };
}
