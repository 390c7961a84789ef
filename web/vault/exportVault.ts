import { downloadBytes } from '../app/downloadBytes';
import type { ServiceClient } from '../core/api';
import { exportInheritedVault } from '../core/emergency';
import type { OpsVault } from '../core/operations';

type Save = (name: string, type: string, bytes: Uint8Array) => Promise<unknown>;

/**
 * Saves a vault's folders and item values as "tessalock-<vault name>.json".
 * An inherited vault's file names its previous owner; an own vault's names
 * nobody.
 */
export async function saveVaultExport(
  http: ServiceClient,
  vault: OpsVault & { ownerEmail?: string },
  save: Save = downloadBytes,
): Promise<unknown> {
  const record = await exportInheritedVault(http, vault);
  const bytes = new TextEncoder().encode(JSON.stringify(record, null, 2));
  return save(`tessalock-${vault.name}.json`, 'application/json', bytes);
}
