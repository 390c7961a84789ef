import { useEffect, useState } from 'preact/hooks';
import { AppShell } from '../../app/AppShell';
import { useApp } from '../../app/AppContext';
import { itemSubtitle } from '../../core/items';
import { downloadBytes } from '../../app/downloadBytes';
import {
  createFolder,
  createVault,
  deleteItem,
  downloadFile,
  ensurePersonalVault,
  listFolders,
  listItems,
  reloadVault,
  removeAttachment,
  type OpsFolder,
  type OpsVault,
  type SavedItem,
} from '../../core/operations';
import type { VaultClient } from '../../core/vault';
import { OpenUnitForm } from '../../passwords/OpenUnitForm';
import { Button } from '../../ui/Button';
import { ProblemLine } from '../../ui/ProblemLine';
import { failureSentence, useRunner } from '../../ui/runner';
import { ItemEditor } from '../items/ItemEditor';
import { ItemView } from '../items/ItemView';
import { SendToDevice } from '../items/SendToDevice';
import { FolderNav } from '../navigation/FolderNav';
import { MenuButton, type MenuEntry } from '../navigation/menus';
import { allVaultTiles } from '../../core/folders';
import { tileCaptions, unitTile, VaultArt } from '../navigation/VaultArt';
import { attachFiles } from './attachFiles';
import { saveWithReminder } from './saveWithReminder';
import { noSeams, type VaultPageSeams } from './seams';

/** The personal vaults of the passwords and codes screens, which the page does not show. */
const moduleVaultNames = new Set(['Passwords', 'Codes']);
export const isModuleVault = (vault: OpsVault) =>
  vault.kind === 'personal' && moduleVaultNames.has(vault.name);

/** Vaults shown on the home screen for a search text. */
export function shownVaults(vaults: readonly OpsVault[], query: string): OpsVault[] {
  const wanted = query.trim().toLowerCase();
  return vaults.filter(
    (vault) => !isModuleVault(vault) && (!wanted || vault.name.toLowerCase().includes(wanted)),
  );
}

type Editing = 'new' | 'edit' | null;

/** Vaults whose unit the passwords client holds closed lose their key here too. */
export function markClosed(vaults: readonly OpsVault[], client: VaultClient | null): OpsVault[] {
  const closed = new Set(client?.units.filter((unit) => unit.closed).map((unit) => unit.id));
  return vaults.map((vault) =>
    closed.has(vault.id) && !vault.readOnly ? { ...vault, key: null } : vault,
  );
}

export function VaultPage({ seams = noSeams }: { seams?: VaultPageSeams }) {
  const app = useApp();
  const { busy, problem, run: runOnce } = useRunner(app);
  const [vaults, setVaults] = useState<OpsVault[] | null>(null);
  const [loadProblem, setLoadProblem] = useState<string | null>(null);
  const [query, setQuery] = useState('');
  const [vault, setVault] = useState<OpsVault | null>(null);
  const [folders, setFolders] = useState<OpsFolder[]>([]);
  const [folder, setFolder] = useState<OpsFolder | null>(null);
  const [items, setItems] = useState<SavedItem[]>([]);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [editing, setEditing] = useState<Editing>(null);
  const session = app.session;
  const [client, setClient] = useState<VaultClient | null>(null);
  const [unlocking, setUnlocking] = useState<OpsVault | null>(null);
  const [art, setArt] = useState<Record<string, string>>({});
  const [picturePanel, setPicturePanel] = useState(false);
  const [newVault, setNewVault] = useState<string | null>(null);
  const [newFolder, setNewFolder] = useState<{ name: string; kind: 'list' | 'folder' } | null>(
    null,
  );

  useEffect(() => {
    if (!session) return;
    let current = true;
    ensurePersonalVault(app.http, session, {
      ...(seams.afterPersonalVault ? { after: seams.afterPersonalVault } : {}),
    })
      .then(async (list) => {
        const passwords = await app.passwords().catch(() => null);
        // Without a fresh sync the units stay as last known; the page still opens.
        await passwords?.sync().catch(() => {});
        if (!current) return;
        setClient(passwords);
        void Promise.resolve()
          .then(() => passwords?.loadPrefs())
          .then((prefs) => current && setArt(prefs?.art ?? {}))
          // The doors by default when the preferences cannot be read.
          .catch(() => {});
        setVaults(markClosed(list, passwords));
      })
      .catch((failure) => current && setLoadProblem(failureSentence(failure, app)));
    return () => {
      current = false;
    };
  }, [session]);

  const goHome = () => {
    setVault(null);
    setPicturePanel(false);
    setNewFolder(null);
    setFolders([]);
    openFolderState(null, []);
  };
  const openFolderState = (next: OpsFolder | null, list: SavedItem[]) => {
    setFolder(next);
    setItems(list);
    setSelectedId(null);
    setEditing(null);
  };
  const showVault = async (next: OpsVault) => {
    const list = await listFolders(app.http, next);
    setUnlocking(null);
    setVault(next);
    setFolders(list);
    openFolderState(null, []);
  };
  const openVault = (next: OpsVault) => {
    if (!next.key) {
      goHome();
      setUnlocking(next);
      return;
    }
    void run(() => showVault(next));
  };
  const replaceVault = (next: OpsVault) =>
    setVaults((old) => old && old.map((one) => (one.id === next.id ? next : one)));

  // A lock elsewhere (timer, tray, another page) closes what this page shows.
  useEffect(() => {
    if (!client || !vaults) return;
    const marked = markClosed(vaults, client);
    if (marked.some((one, index) => one.key !== vaults[index]!.key)) setVaults(marked);
    if (vault && !marked.find((one) => one.id === vault.id)?.key) goHome();
  }, [app.lockTick]);

  const menuEntries = (open: OpsVault): MenuEntry[] =>
    !open.readOnly && client
      ? [
          {
            icon: 'lock',
            label: `Lock ${open.name}`,
            run: () =>
              void run(async () => {
                await client.closeUnit(open.id);
                replaceVault({ ...open, key: null });
                goHome();
                app.bumpLock();
              }),
          },
          {
            icon: 'image',
            label: 'Change picture',
            run: () => setPicturePanel(true),
          },
        ]
      : [];
  /** A key replaced elsewhere: the open vault is read again, at the same list, before the failure shows. */
  const reloadAfterStaleKey = async (open: OpsVault, at: OpsFolder | null) => {
    if (!session) return;
    const fresh = open.readOnly ? open : await reloadVault(app.http, session, open);
    replaceVault(fresh);
    const list = await listFolders(app.http, fresh);
    setVault(fresh);
    setFolders(list);
    const again = at ? list.find((one) => one.id === at.id) : undefined;
    openFolderState(again ?? null, again ? (await listItems(app.http, again)).items : []);
  };
  /** Every action of the page: one at a time, its failure shown, the vault reloaded on a stale key. */
  const run = <T,>(action: () => Promise<T>) =>
    runOnce(async () => {
      const open = vault;
      const at = folder;
      try {
        return await action();
      } catch (failure) {
        if ((failure as { code?: unknown } | null)?.code === 'stale_key' && open) {
          await reloadAfterStaleKey(open, at).catch(() => {});
        }
        throw failure;
      }
    });
  const openFolder = (next: OpsFolder | null) =>
    run(async () => {
      app.bumpLock();
      const list = next ? (await listItems(app.http, next)).items : [];
      openFolderState(next, list);
    });

  const selected = items.find((item) => item.id === selectedId) ?? null;
  const readOnly = !vault || vault.readOnly || !folder || folder.readOnly;
  const listed = (saved: SavedItem) => {
    setItems((old) =>
      old.some((item) => item.id === saved.id)
        ? old.map((item) => (item.id === saved.id ? saved : item))
        : [...old, saved],
    );
    setSelectedId(saved.id);
    setEditing(null);
  };
  const replaced = (saved: SavedItem) =>
    setItems((old) => old.map((item) => (item.id === saved.id ? saved : item)));

  const body = () => {
    if (!session) return null;
    if (loadProblem) return <ProblemLine problem={loadProblem} />;
    if (!vaults) return <p>Opening your vault…</p>;
    if (!vault) {
      return (
        <section aria-label="Vaults">
          {unlocking && client && (
            <section class="card" aria-label={`Open ${unlocking.name}`}>
              <h2>Open {unlocking.name}</h2>
              <p>
                {unlocking.locked
                  ? 'Type your vault password to open it.'
                  : 'Type your master password to open it.'}
              </p>
              <OpenUnitForm
                unit={{ id: unlocking.id, ...(unlocking.locked ? { locked: true } : {}) }}
                client={client}
                onCancel={() => setUnlocking(null)}
                onOpened={() =>
                  void run(async () => {
                    // Reloaded so that the vault has its key again.
                    const fresh = await reloadVault(app.http, session, unlocking);
                    replaceVault(fresh);
                    await showVault(fresh);
                  })
                }
              />
            </section>
          )}
          <div class="field">
            <label for="vault-search">Search vaults</label>
            <input
              id="vault-search"
              value={query}
              onInput={(event) => setQuery(event.currentTarget.value)}
            />
          </div>
          {newVault === null ? (
            <Button type="button" title="Create new vault" onClick={() => setNewVault('')}>
              New vault
            </Button>
          ) : (
            <form
              onSubmit={(event) => {
                event.preventDefault();
                if (!newVault.trim()) return;
                void run(async () => {
                  const made = await createVault(app.http, session, newVault.trim());
                  setVaults((old) => [...(old ?? []), made]);
                  setNewVault(null);
                  await showVault(made);
                  await client?.sync().catch(() => {});
                });
              }}
            >
              <div class="field">
                <label for="new-vault-name">Name, e.g. “Business” or “Family”</label>
                <input
                  id="new-vault-name"
                  value={newVault}
                  onInput={(event) => setNewVault(event.currentTarget.value)}
                />
              </div>
              <Button variant="primary" disabled={busy}>
                Create
              </Button>
              <Button type="button" onClick={() => setNewVault(null)}>
                Cancel
              </Button>
            </form>
          )}
          <div class="tile-row">
            {shownVaults(vaults, query).map((one) => (
              <button type="button" class="vault-tile" key={one.id} onClick={() => openVault(one)}>
                <VaultArt artKey={unitTile(one.id, { art })} />
                <span>{one.name}</span>
                {!one.key && (
                  <span class="badge" aria-label={`Open ${one.name}`}>
                    🔒
                  </span>
                )}
                {one.kind === 'shared' && <span class="badge">shared</span>}
              </button>
            ))}
          </div>
        </section>
      );
    }
    return (
      <section aria-label={vault.name}>
        <FolderNav
          folders={folders}
          currentId={folder?.id ?? null}
          rootName={vault.name}
          lead={
            <Button type="button" variant="link" onClick={goHome}>
              All vaults
            </Button>
          }
          onGo={(next) => void openFolder(next)}
        />
        <div class="toolbar" role="toolbar" aria-label="Vault actions">
          {!vault.readOnly && !folder && (
            <Button type="button" onClick={() => setNewFolder({ name: '', kind: 'list' })}>
              New list or folder
            </Button>
          )}
          <MenuButton label={`${vault.name} menu`} entries={menuEntries(vault)} />
        </div>
        {picturePanel && client && (
          <section class="card" aria-label={`Picture for ${vault.name}`}>
            <h2>Picture for {vault.name}</h2>
            <div class="tile-row">
              {allVaultTiles.map((tile) => (
                <button
                  type="button"
                  key={tile}
                  aria-label={tileCaptions[tile]}
                  aria-pressed={unitTile(vault.id, { art }) === tile}
                  disabled={busy}
                  onClick={() =>
                    void run(async () =>
                      setArt((await client.setVaultArt(vault.id, tile)).art ?? {}),
                    )
                  }
                >
                  <VaultArt artKey={tile} size={72} />
                </button>
              ))}
            </div>
            <Button type="button" onClick={() => setPicturePanel(false)}>
              Close
            </Button>
          </section>
        )}
        {newFolder && (
          <form
            class="card"
            onSubmit={(event) => {
              event.preventDefault();
              const name = newFolder.name.trim();
              if (!name) return;
              void run(async () => {
                const made = await createFolder(app.http, vault, name, undefined, newFolder.kind);
                setFolders((old) => [...old, made]);
                setNewFolder(null);
              });
            }}
          >
            <fieldset>
              <legend>What is it?</legend>
              {(['list', 'folder'] as const).map((kind) => (
                <label
                  key={kind}
                  title={kind === 'list' ? 'Passwords and notes' : 'Documents you upload'}
                >
                  <input
                    type="radio"
                    name="new-folder-kind"
                    aria-label={
                      kind === 'list' ? 'List (passwords and notes)' : 'Folder (documents)'
                    }
                    checked={newFolder.kind === kind}
                    onChange={() => setNewFolder({ ...newFolder, kind })}
                  />{' '}
                  {kind === 'list' ? 'List' : 'Folder'}
                </label>
              ))}
              <p class="field-hint">
                {newFolder.kind === 'list'
                  ? 'For passwords and notes.'
                  : 'For documents you upload.'}
              </p>
            </fieldset>
            <div class="field">
              <label for="new-folder-name">
                {newFolder.kind === 'list' ? 'New list name' : 'New folder name'}
              </label>
              <input
                id="new-folder-name"
                placeholder={newFolder.kind === 'list' ? 'List name' : 'Folder name'}
                value={newFolder.name}
                onInput={(event) => setNewFolder({ ...newFolder, name: event.currentTarget.value })}
              />
            </div>
            <Button variant="primary" disabled={busy}>
              Add
            </Button>
            <Button type="button" onClick={() => setNewFolder(null)}>
              Cancel
            </Button>
          </form>
        )}
        {vault.kind === 'personal' && seams.kitNotice?.(vault)}
        {folder && folder.kind === 'folder' ? (
          seams.documentFolder?.({
            folder,
            readOnly,
            run,
            upload: async () => {},
            uploadVersion: async () => {},
            download: (name, type, bytes) => downloadBytes(name, type, bytes),
          })
        ) : (
          <div class="vault-columns">
            <div class="item-list">
              {folder && !readOnly && (
                <Button type="button" onClick={() => (setEditing('new'), setSelectedId(null))}>
                  Add item
                </Button>
              )}
              {folder && items.length === 0 && <p>Nothing here yet.</p>}
              {!folder && folders.length === 0 && <p>No lists yet. Use “New list or folder”.</p>}
              {!folder && folders.length > 0 && <p>Pick a list above to see what is in it.</p>}
              <ul>
                {items
                  .filter((item) => item.value.type !== 'checklist')
                  .map((item) => (
                    <li key={item.id}>
                      <button
                        type="button"
                        aria-pressed={item.id === selectedId}
                        onClick={() => (setSelectedId(item.id), setEditing(null))}
                      >
                        <strong>{item.value.title || '(untitled)'}</strong>{' '}
                        <span>{itemSubtitle(item.value)}</span>
                      </button>
                    </li>
                  ))}
              </ul>
            </div>
            <div class="detail-pane">
              {folder && editing ? (
                <ItemEditor
                  key={editing === 'edit' ? selected?.id : 'new'}
                  isNew={editing === 'new'}
                  initial={editing === 'edit' ? selected?.value : undefined}
                  {...(editing === 'edit' && selected ? { itemId: selected.id } : {})}
                  busy={busy}
                  policy={app.policy}
                  onCancel={() => setEditing(null)}
                  onSave={(value, reminder) =>
                    void run(() =>
                      saveWithReminder(
                        app.http,
                        folder,
                        editing === 'edit' && selected ? selected : undefined,
                        value,
                        reminder,
                        listed,
                      ),
                    )
                  }
                />
              ) : (
                selected && (
                  <ItemView
                    item={selected}
                    readOnly={readOnly}
                    busy={busy}
                    clearSeconds={app.policy.clipClearSeconds}
                    onCopy={(field) => app.itemEvent('item.copy', selected.id, field)}
                    onEdit={() => setEditing('edit')}
                    onDelete={() =>
                      void run(async () => {
                        await deleteItem(app.http, selected.id);
                        setItems((old) => old.filter((item) => item.id !== selected.id));
                        setSelectedId(null);
                      })
                    }
                    onAttach={(files) =>
                      void run(() => attachFiles(app.http, folder!, selected, files, replaced))
                    }
                    onDownload={(attachment) =>
                      void run(async () => {
                        const bytes = await downloadFile(app.http, folder!, attachment.fileId);
                        await downloadBytes(attachment.name, attachment.type, bytes);
                      })
                    }
                    onRemoveAttachment={(attachment) =>
                      void run(async () =>
                        replaced(
                          await removeAttachment(app.http, folder!, selected, attachment.fileId),
                        ),
                      )
                    }
                    extra={<SendToDevice item={selected} />}
                  />
                )
              )}
            </div>
          </div>
        )}
      </section>
    );
  };

  return (
    <AppShell current="vault">
      <h1>Vault</h1>
      <ProblemLine problem={problem} />
      {body()}
    </AppShell>
  );
}
