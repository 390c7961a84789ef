import { errorMessage } from '../core/errors';
import {
  convertToSharedVault,
  createSharedSubfolder,
  listSharedWithMe,
  type ShareAccess,
} from '../core/sharing';
import { incomingUnit } from '../vault/page/pageRules';
import type { PageFolder, VaultPageSeams } from '../vault/page/seams';

/** The vault page's "Shared with me" unit, "Make it shared" and sublists of shared folders. */
export const sharingSeams: Pick<VaultPageSeams, 'incoming' | 'sharing'> = {
  incoming: {
    async listFolders({ http, session }) {
      const shared = await listSharedWithMe(http, session);
      return shared.map((folder): PageFolder => ({
        ...folder,
        vaultId: incomingUnit.id,
        access: folder.access as ShareAccess,
      }));
    },
  },
  sharing: {
    convert: ({ http, session }, vault) => convertToSharedVault(http, session, vault),
    async createSubfolder({ http, session }, vault, parent, name, kind) {
      const made = await createSharedSubfolder(http, session, vault, parent, name, kind);
      return {
        folder: made.folder,
        skipped: made.skipped,
        viaGroup: made.viaGroup,
        error: made.error === undefined ? null : errorMessage(made.error),
      };
    },
  },
};
