import { useState } from 'preact/hooks';
import { AppShell } from '../ui/AppShell';
import { useApp } from '../pageKit/AppContext';
import { Link } from '../pageKit/router';
import { ProblemLine } from '../ui/ProblemLine';
import { ColumnResizer, useColumnWidths } from '../vault/navigation/columnWidths';
import { FolderNav } from '../vault/navigation/FolderNav';
import type { NavFolder } from '../vault/navigation/dropRules';
import { OpenUnitForm } from './OpenUnitForm';
import { PasswordDetail } from './PasswordDetail';
import { PasswordList } from './PasswordList';
import './passwordsScreen.css';
import { ListActions } from './ListActions';
import type { PasswordsOps } from './passwordsOps';
import { usePasswordsScreen, type PasswordsScreenModel } from './usePasswordsScreen';

export const columnsKey = 'tessalock.columns.passwords';

/** The sign-ins of the "Passwords" vault: search, lists, adding, editing and moving. */
export function PasswordsScreen() {
  return <PasswordsScreenWith />;
}

/** The screen over the given writes (tests); the service's otherwise. */
export function PasswordsScreenWith({ ops }: { ops?: PasswordsOps }) {
  const model = usePasswordsScreen(ops ? { ops } : {});
  return (
    <AppShell current="passwords">
      <div class="passwords-screen">
        <header class="passwords-head">
          <h1>Passwords</h1>
          <nav class="passwords-links" aria-label="Passwords tools">
            <Link to="/import">Import</Link>
            <Link to="/health">Health</Link>
          </nav>
        </header>
        <ProblemLine problem={model.runner.problem} />
        <Body model={model} />
      </div>
    </AppShell>
  );
}

function Body({ model }: { model: PasswordsScreenModel }) {
  const app = useApp();
  if (!model.client) return <p class="empty-state">{model.opening ?? 'Opening your passwords…'}</p>;
  if (!model.vault || !model.view) {
    return <p class="empty-state">Getting your Passwords vault ready…</p>;
  }
  if (!model.open) {
    const unit = model.closedUnit;
    return (
      <div class="passwords-closed">
        {unit?.locked && <p>The Passwords vault has its own password.</p>}
        {unit && model.client && (
          <OpenUnitForm
            unit={unit}
            client={model.client}
            onOpened={() => {
              app.bumpLock();
              model.refresh();
            }}
          />
        )}
      </div>
    );
  }
  return <OpenVault model={model} />;
}

function OpenVault({ model }: { model: PasswordsScreenModel }) {
  const view = model.view!;
  const columns = useColumnWidths(columnsKey, [320]);
  const [searchId] = useState(() => `passwords-search-${Math.random().toString(36).slice(2)}`);
  const { filters } = model;
  return (
    <>
      <div class="passwords-filters">
        <div class="field passwords-search">
          <label for={searchId}>Search</label>
          <input
            id={searchId}
            type="search"
            placeholder="Title, username or website"
            value={filters.query}
            onInput={(event) => model.setFilter({ query: event.currentTarget.value })}
          />
        </div>
        <label>
          <input
            type="checkbox"
            checked={filters.favourites}
            onChange={(event) => model.setFilter({ favourites: event.currentTarget.checked })}
          />{' '}
          Favourites only
        </label>
        <label>
          <input
            type="checkbox"
            checked={filters.every}
            onChange={(event) => model.setFilter({ every: event.currentTarget.checked })}
          />{' '}
          Every kind of item
        </label>
        <button
          type="button"
          class="button button-secondary"
          aria-pressed={filters.showAll && !model.openListId}
          onClick={model.showAll}
        >
          All ({view.vaultCount})
        </button>
      </div>
      <FolderNav<NavFolder & { id: string }>
        folders={view.vaultFolders as unknown as (NavFolder & { id: string })[]}
        currentId={model.openListId}
        rootName="Passwords"
        onGo={(folder) => model.openList(folder?.id ?? null)}
        onDropItems={(target, ids) => void model.moveTo(target.id, ids)}
        count={(folder) => view.counts.get(folder.id) ?? 0}
      />
      <ListActions model={model} />
      {model.notice && (
        <p class="notice" role="status">
          {model.notice}
        </p>
      )}
      <div class="passwords-columns shell-body">
        <div class="passwords-list">
          <PasswordList model={model} />
          <ColumnResizer cols={columns} i={0} />
        </div>
        <div class="passwords-detail">
          <PasswordDetail model={model} />
        </div>
      </div>
    </>
  );
}
