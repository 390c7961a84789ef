import { h } from 'preact';
import { useApp } from '../../pageKit/AppContext';
import { deleteVault } from '../../core/operations';
import type { PanelHost, VaultPageSeams } from '../page/seams';
import { saveVaultExport } from '../exportVault';
import { DeleteVaultPanel } from './DeleteVaultPanel';
import { SelfDestructPanel } from './SelfDestructPanel';
import { VaultPasswordMenu } from './VaultPasswordMenu';

function DeleteFromPage({ host }: { host: PanelHost }) {
  const { http } = useApp();
  return h(DeleteVaultPanel, {
    vault: host.vault,
    busy: host.busy,
    onClose: host.close,
    onDelete: () =>
      void host.run(async () => {
        await deleteVault(http, host.vault);
        host.deleted();
      }),
  });
}

/** The vault menu's password, self-destruct, deletion and export. */
export const vaultAdminPanels: Pick<
  NonNullable<VaultPageSeams['adminPanels']>,
  'password' | 'destruct' | 'delete' | 'export'
> = {
  password: (host) =>
    h(VaultPasswordMenu, {
      key: host.vault.id,
      vault: host.vault,
      run: host.run,
      busy: host.busy,
      onChanged: host.replaced,
      onClose: host.close,
    }),
  destruct: (host) =>
    h(SelfDestructPanel, {
      key: host.vault.id,
      vault: host.vault,
      run: host.run,
      busy: host.busy,
      onChanged: host.replaced,
      onClose: host.close,
    }),
  delete: (host) => h(DeleteFromPage, { key: host.vault.id, host }),
  export: ({ http }, vault) => saveVaultExport(http, vault),
};
