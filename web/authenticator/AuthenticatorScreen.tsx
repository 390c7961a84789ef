import { useState } from 'preact/hooks';
import { AppShell } from '../ui/AppShell';
import type { CopyOptions } from '../core/clipboard';
import { ProblemLine } from '../ui/ProblemLine';
import { FolderNav } from '../vault/navigation/FolderNav';
import type { NavFolder } from '../vault/navigation/dropRules';
import { AddPanel } from './AddPanel';
import './authenticator.css';
import { CodeList } from './CodeList';
import { folderSubtree, type FolderLike } from '../core/folders';
import { summaryLine } from './codesView';
import type { Pixels } from './qrReader';
import { useAuthenticator, type AuthenticatorModel, type CodesOps } from './useAuthenticator';

/** One-time codes of the account's items, adding accounts from QR codes or text, and folders. */
export function AuthenticatorScreen() {
  return <AuthenticatorScreenWith />;
}

export interface AuthenticatorSeams {
  ops?: CodesOps;
  copy?: CopyOptions;
  /** Reads a chosen picture's pixels (tests). */
  loadPicture?: (file: Blob) => Promise<Pixels>;
}

/** The screen over the given writes and clipboard (tests); the real ones otherwise. */
export function AuthenticatorScreenWith({ ops, copy, loadPicture }: AuthenticatorSeams) {
  const model = useAuthenticator({ ...(ops ? { ops } : {}), ...(copy ? { copy } : {}) });
  const count = model.data?.rows.length ?? 0;
  return (
    <AppShell current="authenticator">
      <div class="codes-screen">
        <header class="codes-head">
          <div>
            <h1>Authenticator</h1>
            <p class="codes-summary">{summaryLine(count)}</p>
          </div>
          {model.data && (
            <button
              type="button"
              class="button"
              aria-expanded={model.adding}
              onClick={() => model.openPanel(!model.adding)}
            >
              {model.adding ? 'Close' : 'Add accounts'}
            </button>
          )}
        </header>
        <ProblemLine problem={model.runner.problem} />
        {model.notice && (
          <p class="notice" role="status">
            {model.notice}
          </p>
        )}
        <Body model={model} loadPicture={loadPicture} />
      </div>
    </AppShell>
  );
}

function Body({
  model,
  loadPicture,
}: {
  model: AuthenticatorModel;
  loadPicture: AuthenticatorSeams['loadPicture'];
}) {
  const [searchId] = useState(() => `codes-search-${Math.random().toString(36).slice(2)}`);
  if (!model.client) return <p class="empty-state">{model.opening ?? 'Opening your codes…'}</p>;
  const data = model.data!;
  const folders = data.folders as unknown as (NavFolder & { id: string })[];
  const all = folders as readonly FolderLike[];
  const countIn = (id: string) => {
    const subtree = new Set(folderSubtree(all, id));
    return data.rows.filter((row) => subtree.has(row.folderId)).length;
  };
  return (
    <>
      {model.adding && <AddPanel model={model} loadPicture={loadPicture} />}
      <div class="codes-filters">
        <div class="field codes-search">
          <label for={searchId} class="sr-only">
            Search your accounts
          </label>
          <input
            id={searchId}
            type="search"
            placeholder="Search your accounts"
            value={model.query}
            onInput={(event) => model.setQuery(event.currentTarget.value)}
          />
        </div>
        <button
          type="button"
          class="button"
          aria-pressed={model.filter.kind === 'all'}
          onClick={model.showAll}
        >
          All ({data.rows.length})
        </button>
      </div>
      <FolderNav<NavFolder & { id: string }>
        folders={folders}
        currentId={model.viewing}
        rootName="Codes"
        onGo={(folder) => model.showFolder(folder?.id ?? null)}
        onDropItems={(target, ids) => void model.moveTo(target.id, ids)}
        count={(folder) => countIn(folder.id)}
      />
      <NewFolder model={model} />
      <CodeList model={model} />
    </>
  );
}

function NewFolder({ model }: { model: AuthenticatorModel }) {
  const [open, setOpen] = useState(false);
  const [name, setName] = useState('');
  const [nameId] = useState(() => `codes-folder-${Math.random().toString(36).slice(2)}`);
  if (!model.data?.mainVaultId) return null;
  if (!open) {
    return (
      <div class="codes-actions">
        <button type="button" class="button" onClick={() => setOpen(true)}>
          New folder
        </button>
      </div>
    );
  }
  return (
    <form
      class="codes-new-folder"
      onSubmit={async (event) => {
        event.preventDefault();
        if (await model.createFolder(name)) {
          setOpen(false);
          setName('');
        }
      }}
    >
      <div class="field">
        <label for={nameId}>Name</label>
        <input
          id={nameId}
          maxLength={200}
          value={name}
          onInput={(event) => setName(event.currentTarget.value)}
        />
      </div>
      <button
        type="submit"
        class="button button-primary"
        disabled={model.runner.busy || !name.trim()}
      >
        Make folder
      </button>
      <button type="button" class="button" onClick={() => setOpen(false)}>
        Cancel
      </button>
    </form>
  );
}
