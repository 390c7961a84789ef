import { useState } from 'preact/hooks';
import { useApp } from '../../pageKit/AppContext';
import { AppShell } from '../../ui/AppShell';
import { ProblemLine } from '../../ui/ProblemLine';
import { HomeScreen } from './HomeScreen';
import { noSeams, type VaultPageSeams } from './seams';
import { useVaultPage, type EntryQuery } from './useVaultPage';
import { VaultView } from './VaultView';
import './vaultPage.css';

export { isModuleVault, markClosed, shownVaults } from './pageRules';

/** The ids an address names: /vault?vault=…&folder=…&item=… */
export function entryQuery(search: string): EntryQuery {
  const params = new URLSearchParams(search);
  return { vault: params.get('vault'), folder: params.get('folder'), item: params.get('item') };
}

/** The units as tiles; an open unit with its lists, items and panels. */
export function VaultPage({ seams = noSeams }: { seams?: VaultPageSeams }) {
  const app = useApp();
  const [query] = useState(() => entryQuery(location.search));
  const page = useVaultPage(app, seams, query);

  const body = () => {
    if (!app.session) return null;
    if (page.loadProblem) return <ProblemLine problem={page.loadProblem} />;
    if (!page.vaults) return <p>Opening your vault…</p>;
    if (!page.unit) return <HomeScreen page={page} seams={seams} />;
    return <VaultView page={page} seams={seams} />;
  };

  return (
    <AppShell current="vault">
      <div class="vault-page">
        <h1>Vault</h1>
        <ProblemLine problem={page.problem} />
        {body()}
      </div>
    </AppShell>
  );
}
