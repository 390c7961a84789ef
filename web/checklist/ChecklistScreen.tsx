import { useMemo } from 'preact/hooks';
import { useApp } from '../pageKit/AppContext';
import { AppShell } from '../ui/AppShell';
import { loadInheritedVaults } from '../core/emergency';
import { errorMessage } from '../core/errors';
import { listVaults } from '../core/operations';
import type { ChecklistVault } from './checklistRules';
import { ChecklistView } from './ChecklistView';
import { useChecklistScreen, type ChecklistDeps } from './useChecklistScreen';
import './checklist.css';

/** The checklist page: one checklist of one vault, ticked, marked, linked and noted. */
export function ChecklistScreen() {
  const app = useApp();
  const { http, session } = app;
  const deps: ChecklistDeps = useMemo(
    () => ({
      http,
      loadVaults: async (): Promise<ChecklistVault[]> => {
        if (!session) return [];
        const client = await app.passwords().catch(() => null);
        const own = await listVaults(http, session);
        // A vault with its own password is open when the passwords client holds its key.
        const keyed = own.map((vault) =>
          vault.locked && !vault.key
            ? { ...vault, key: client?.vaultKey(vault.id) ?? null }
            : vault,
        );
        const owners = await loadInheritedVaults(http, session);
        return [...keyed, ...owners.flatMap((owner) => owner.vaults)];
      },
      touch: async (vaultId) => (await app.passwords()).locks.touch(vaultId),
      sync: async () => void (await (await app.passwords()).sync()),
      errorText: (error) => errorMessage(error, app),
    }),
    [session],
  );
  return (
    <AppShell current="checklist">
      <ChecklistPage deps={deps} />
    </AppShell>
  );
}

/** The page's body over the given seams. */
export function ChecklistPage({ deps }: { deps: ChecklistDeps }) {
  return <ChecklistView screen={useChecklistScreen(deps)} />;
}
