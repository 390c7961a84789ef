import { h } from 'preact';
import { errorMessage } from '../core/errors';
import {
  convertToSharedVault,
  createSharedSubfolder,
  listSharedWithMe,
  type ShareAccess,
} from '../core/sharing';
import { incomingUnit } from '../vault/page/pageRules';
import type { PageFolder, VaultPageSeams } from '../vault/page/seams';
import { MembersPanel } from './MembersPanel';
import { SafetyCodePanel } from './SafetyCodePanel';
import { SharePanel } from './SharePanel';

/**
 * The vault page's "Shared with me" unit, "Make it shared", sublists of shared
 * folders, and the sharing, members and safety-code panels.
 */
export const sharingSeams: Pick<VaultPageSeams, 'incoming' | 'sharing'> & {
  adminPanels: Pick<NonNullable<VaultPageSeams['adminPanels']>, 'members'>;
} = {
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
    sharePanel: (folder) => (host) =>
      h(SharePanel, {
        vault: host.vault,
        folder,
        folders: host.folders,
        onRekeyed: host.foldersRekeyed,
        onClose: host.close,
      }),
    safetyCode: (email) => (host) => h(SafetyCodePanel, { email, onClose: host.close }),
  },
  adminPanels: {
    members: (host) =>
      h(MembersPanel, {
        vault: host.vault,
        onRekeyed: host.rekeyed,
        onRefreshed: host.replaced,
        onClose: host.close,
      }),
  },
};
