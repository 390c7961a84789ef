import { h } from 'preact';
import { createBuiltinFolders } from '../core/checklists';
import { copyItemInto, loadInheritedVaults } from '../core/emergency';
import { hasKit } from '../kits/issue';
import { KitNotice } from '../kits/KitNotice';
import { sharingSeams } from '../sharing/pageSeams';
import { vaultAdminPanels } from '../vault/admin/adminSeams';
import { DocumentFolderPane } from '../vault/documents/DocumentFolderPane';
import type { VaultPageSeams } from '../vault/page/seams';

/**
 * What the other parts of the app plug into the vault page. Each entry
 * comes from the module that owns the feature; a feature that is not there
 * leaves its entry out, and the page then shows nothing for it.
 */
export const vaultSeams: VaultPageSeams = {
  ...sharingSeams,
  inherited: {
    load: ({ http, session }) => loadInheritedVaults(http, session),
    copyItemInto: ({ http }, item, from, to) => copyItemInto(http, from, item, to),
  },
  adminPanels: {
    ...sharingSeams.adminPanels,
    ...vaultAdminPanels,
  },
  kitNotice: (vault) => h(KitNotice, { vault }),
  kitCheck: ({ http, session }) => hasKit(http, session),
  documentFolder: (host) => h(DocumentFolderPane, { host }),
  afterPersonalVault: ({ http }, vault) => createBuiltinFolders(http)(vault),
};
