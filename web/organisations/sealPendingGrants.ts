import type { ServiceClient } from '../core/api';
import { sealGroupGrants, type Business } from '../core/organisations';

/** What sealing needs of the vault client: the folders it holds, with their keys. */
export interface FolderHolder {
  readonly folders: readonly {
    id: string;
    key: Uint8Array | null;
    keyVersion: number;
  }[];
}

/**
 * Seals the folders granted to groups for members who joined later, with the
 * keys of the folders this device holds.
 */
export function sealPendingGrants(
  http: ServiceClient,
  business: Pick<Business, 'tenant'>,
  client: FolderHolder,
): Promise<number> {
  return sealGroupGrants(http, business, (folderId) => {
    const folder = client.folders.find((each) => each.id === folderId && each.key !== null);
    return folder?.key ? { key: folder.key, keyVersion: folder.keyVersion } : undefined;
  });
}
