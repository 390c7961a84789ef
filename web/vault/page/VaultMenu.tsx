import { navigate } from '../../pageKit/router';
import { MenuButton, type MenuEntry } from '../navigation/menus';
import { isModuleVault, vaultMenu, type MenuAction } from './pageRules';
import type { PageVault, VaultPageSeams } from './seams';
import type { VaultPageModel } from './useVaultPage';

/** The "<vault> menu" of the open unit. */
export function VaultMenu({
  page,
  seams,
  unit,
  exportAllowed,
}: {
  page: VaultPageModel;
  seams: VaultPageSeams;
  unit: PageVault;
  exportAllowed: boolean;
}) {
  const admin = seams.adminPanels;
  const personalCount = (page.vaults ?? []).filter(
    (one) => one.kind === 'personal' && !one.readOnly && !isModuleVault(one),
  ).length;
  const actions: Record<MenuAction, () => void> = {
    lock: () => void page.lockUnit(),
    picture: () => page.setPanel('art'),
    lockSettings: () => navigate('/settings'),
    members: () => page.setPanel('members'),
    destruct: () => page.setPanel('destruct'),
    password: () => page.setPanel('password'),
    rename: () => page.setRenaming(unit.name),
    share: () => page.setConverting(true),
    delete: () => page.setPanel('delete'),
    export: () => void page.run(async () => admin?.export?.(page.seamContext(), unit)),
  };
  const entries: MenuEntry[] = vaultMenu(unit, {
    client: !!page.client,
    personalCount,
    exportAllowed,
    has: {
      members: !!admin?.members,
      destruct: !!admin?.destruct,
      password: !!admin?.password,
      delete: !!admin?.delete,
      export: !!admin?.export,
      share: !!seams.sharing?.convert,
    },
  }).map(({ action, ...entry }) => ({ ...entry, run: actions[action] }));
  return <MenuButton label={`${unit.name} menu`} entries={entries} />;
}
