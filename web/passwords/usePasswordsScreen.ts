import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { useApp } from '../pageKit/AppContext';
import { folderSubtree, type FolderLike } from '../core/folders';
import type { ItemValue } from '../core/items';
import type { OpsFolder, OpsVault, SavedItem } from '../core/operations';
import { filterItems, isSharedFolder, type DecryptedFolder, type VaultClient } from '../core/vault';
import { useClearedOnRecovery, useRunner } from '../ui/runner';
import type { ReminderDecision } from '../vault/items/editorRules';
import { focusOf } from './healthHints';
import {
  folderOf,
  narrowingSearch,
  passwordIndex,
  passwordsVault,
  PASSWORDS_VAULT,
  rowById,
  rowsAt,
  scopeMarks,
  unreadableFound,
  type PasswordRow,
} from './passwords';
import { serviceOps, type PasswordsOps } from './passwordsOps';
import {
  defaultList,
  hasSublists,
  movedNotice,
  pickRange,
  writableLists,
  type WritableList,
} from './screenRules';
import { useOpenedPasswords } from './useOpenedPasswords';

/** What the screen uses of the App's vault client. */
export type ScreenClient = Pick<
  VaultClient,
  | 'vaults'
  | 'folders'
  | 'search'
  | 'touchFolders'
  | 'item'
  | 'sync'
  | 'units'
  | 'openUnit'
  | 'ensureBaseList'
  | 'createFolder'
  | 'deleteFolder'
>;

export const IMPORT_INTO_KEY = 'tessalock.importInto';

export type Editing = { kind: 'new' } | { kind: 'edit'; id: string } | null;

export interface Filters {
  query: string;
  favourites: boolean;
  /** Every kind of item, not only sign-ins. */
  every: boolean;
  /** "All" is pressed: every row of the vault. */
  showAll: boolean;
}

const noRows = rowsAt([], new Int32Array(0));

const retryFirst = new Set(['version_conflict', 'stale_key']);
const codeOf = (failure: unknown): unknown =>
  typeof failure === 'object' && failure !== null ? (failure as { code?: unknown }).code : null;

const opsFolder = (folder: DecryptedFolder): OpsFolder => ({
  id: folder.id,
  vaultId: folder.vaultId ?? '',
  name: folder.name,
  kind: folder.kind,
  ...(folder.keep === undefined ? {} : { keep: folder.keep }),
  key: folder.key!,
  keyVersion: folder.keyVersion,
  readOnly: folder.access !== 'write',
  parentId: folder.parentId,
});

function rememberImportList(id: string | null): void {
  try {
    sessionStorage.setItem(IMPORT_INTO_KEY, id ?? '');
  } catch {
    // without storage the import screen asks for its list itself
  }
}

/** The state and actions of the passwords screen over the App's vault client. */
export function usePasswordsScreen({ ops: given }: { ops?: PasswordsOps } = {}) {
  const app = useApp();
  const runner = useRunner(app);
  useClearedOnRecovery(runner, app.syncFailure !== null);
  const ops = useMemo(
    () => given ?? (app.session ? serviceOps(app.http, app.session) : null),
    [given, app.http, app.session],
  );
  const opened = useOpenedPasswords(app);
  const client: ScreenClient | null = opened.client;
  const opening = opened.opening;
  const [version, setVersion] = useState(0);
  const refresh = () => setVersion((n) => n + 1);
  const [filters, setFilters] = useState<Filters>({
    query: '',
    favourites: false,
    every: false,
    showAll: false,
  });
  const [openListId, setOpenListId] = useState<string | null>(null);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [focusedId, setFocusedId] = useState<string | null>(null);
  const [picked, setPicked] = useState<ReadonlySet<string>>(new Set());
  const lastClicked = useRef<string | null>(null);
  const [editing, setEditing] = useState<Editing>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const ensuring = useRef(false);

  const vault = client ? passwordsVault(client) : null;

  // The first visit makes the vault and its top list; never two attempts at once.
  // A failure is shown and tried again only after the next synchronisation or lock change.
  useEffect(() => {
    if (!client || vault || ensuring.current) return;
    ensuring.current = true;
    void runner
      .run(async () => {
        await client.ensureBaseList(PASSWORDS_VAULT);
        await client.sync();
        return true;
      })
      .then((made) => {
        ensuring.current = false;
        if (made) refresh();
      });
  }, [client, vault, app.syncTick, app.lockTick]);

  useEffect(() => rememberImportList(openListId), [openListId]);

  const focus = focusOf(app.health);
  useEffect(() => {
    if (!focus) return;
    setSelectedId(focus);
    setFocusedId(focus);
    setEditing(null);
    if (app.health) app.setHealth({ ...app.health, focus: null });
  }, [focus]);

  const ticks = `${version}:${app.syncTick}:${app.lockTick}`;
  const open = !!vault?.key;
  // Every row, placed and sorted once for each view of the client; the filters
  // and each keystroke only pick rows from it, in its order.
  const index = useMemo(() => (client ? passwordIndex(client) : null), [client, ticks]);
  const every = filters.every;
  const lists = useMemo(() => {
    if (!client || !vault || !index) return null;
    const writable: WritableList[] = open ? writableLists(vault, client.folders) : [];
    const vaultFolders = client.folders.filter(
      (folder) => folder.vaultId === vault.id && !folder.error && folder.key !== null,
    );
    // Rows in each folder, then in each folder with those below it.
    const direct = new Map<string, number>();
    let vaultCount = 0;
    for (const row of index.rows) {
      if (!every && row.value.type !== 'login') continue;
      direct.set(row.folderId, (direct.get(row.folderId) ?? 0) + 1);
      if (index.folderById.get(row.folderId)?.vaultId === vault.id) vaultCount += 1;
    }
    const folders = client.folders as readonly FolderLike[];
    const counts = new Map(
      vaultFolders.map((folder) => [
        folder.id,
        folderSubtree(folders, folder.id).reduce((sum, id) => sum + (direct.get(id) ?? 0), 0),
      ]),
    );
    return { lists: writable, vaultFolders, vaultCount, counts };
  }, [client, vault, open, index, every]);

  const openListFolder = lists?.vaultFolders.find((folder) => folder.id === openListId) ?? null;
  const scopeListId = openListFolder?.id;
  const scopeVaultId = filters.showAll && !openListFolder ? vault?.id : undefined;
  // The rows the filters show, marked by place in the index.
  const marks = useMemo(
    () =>
      index
        ? scopeMarks(index, {
            all: every,
            favourites: filters.favourites,
            ...(scopeListId ? { folderId: scopeListId } : {}),
            ...(scopeVaultId ? { vaultId: scopeVaultId } : {}),
          })
        : null,
    [index, every, filters.favourites, scopeListId, scopeVaultId],
  );
  // Each keystroke goes once through the rows' texts (or a recent result's).
  const search = useMemo(() => (index ? narrowingSearch(index) : null), [index]);
  const view = useMemo(() => {
    if (!index || !lists || !search || !marks) return null;
    const inUse =
      filters.query.trim() !== '' ||
      filters.favourites ||
      filters.every ||
      filters.showAll ||
      openListFolder !== null;
    const found = inUse ? search(filters.query, marks) : null;
    return {
      ...lists,
      openList: openListFolder,
      inUse,
      rows: found?.listed ?? noRows,
      /** Whether the row of that id is listed. */
      isListed: (id: string) => !!found?.lists(id),
      unreadable: unreadableFound(index, filters.query),
      // A shown item may lie outside the listed rows only when the health screen asked for it.
      everyRow: index.rows,
      rowById: (id: string) => rowById(index, id),
    };
  }, [index, lists, openListFolder, search, marks, filters]);

  const rows = view?.rows ?? noRows;
  const selected: PasswordRow | null =
    (selectedId &&
      (view?.isListed(selectedId) || selectedId === focusedId) &&
      view?.rowById(selectedId)) ||
    null;

  // A shown item that is no longer among the rows is let go.
  useEffect(() => {
    if (!view) return;
    if (selectedId && !selected && editing?.kind !== 'edit') setSelectedId(null);
    if (focusedId && !view.rowById(focusedId)) setFocusedId(null);
    if (picked.size === 0) return;
    if ([...picked].some((id) => !view.isListed(id))) {
      setPicked(new Set([...picked].filter((id) => view.isListed(id))));
    }
  }, [view, selectedId]);

  /** Runs a write; a stale copy is synchronised before the failure is shown. */
  const act = <T>(action: () => Promise<T>) =>
    runner.run(async () => {
      try {
        return await action();
      } catch (failure) {
        if (client && retryFirst.has(codeOf(failure) as string)) {
          await Promise.resolve(client.sync()).catch(() => undefined);
          refresh();
        }
        throw failure;
      }
    });

  const synced = async () => {
    if (client) await Promise.resolve(client.sync()).catch(() => undefined);
    refresh();
  };

  const folderById = (id: string) => client?.folders.find((folder) => folder.id === id) ?? null;

  function setFilter(change: Partial<Filters>) {
    setFilters((old) => ({ ...old, ...change }));
    // Searching counts as using the units of the matches, of any scope; the
    // search made here is the one the rows are then drawn from.
    const query = change.query;
    if (query === undefined || query.trim() === '' || !client || !index || !search || !marks)
      return;
    client.touchFolders([
      ...search(query, marks).folderIds,
      ...filterItems(index.unreadable, query).map((item) => item.folderId),
    ]);
  }

  function openList(id: string | null) {
    setOpenListId(id);
    setFilters((old) => ({ ...old, showAll: false }));
    setPicked(new Set());
  }

  function showAll() {
    setOpenListId(null);
    setFilters((old) => ({ ...old, showAll: true }));
  }

  /** A click: shows the row; with Ctrl or Cmd toggles its pick; with Shift picks the range. */
  function clickRow(id: string, keys: { ctrl?: boolean; shift?: boolean } = {}) {
    if (keys.shift) {
      setPicked(new Set(pickRange(rows.ids(), lastClicked.current, id)));
      return;
    }
    lastClicked.current = id;
    if (keys.ctrl) {
      setPicked((old) => {
        const next = new Set(old);
        if (!next.delete(id)) next.add(id);
        return next;
      });
      return;
    }
    client?.item(id);
    setSelectedId(id);
    setFocusedId(null);
    setEditing(null);
  }

  /** The ids a drag of this row carries: every picked row when it is picked, else itself. */
  const dragIds = (id: string): string[] => (picked.has(id) ? [...picked] : [id]);

  async function moveTo(targetId: string, ids: readonly string[]) {
    const target = folderById(targetId);
    const list = view?.lists.find((entry) => entry.folder.id === targetId);
    if (!client || !ops || !target?.key || !list) return;
    await act(async () => {
      let moved = 0;
      let stayed = 0;
      try {
        for (const id of ids) {
          const row = view?.rowById(id);
          const from = row && folderById(row.folderId);
          // Only an item that may be deleted where it is can move; others are left alone.
          if (!row || !from?.key || from.access !== 'write' || row.folderId === targetId) continue;
          if (row.value.attachments.length > 0) {
            stayed += 1;
            continue;
          }
          await ops.move(opsFolder(from), row, opsFolder(target));
          moved += 1;
        }
      } finally {
        setPicked(new Set());
        setNotice(movedNotice(moved, list.label, stayed));
        await synced();
      }
    });
  }

  /** Stores the editor's value, lists and shows it, then sets its reminder. */
  async function save(listId: string | null, value: ItemValue, reminder: ReminderDecision) {
    if (!client || !ops) return;
    const current = editing?.kind === 'edit' ? selected : null;
    const folder = folderById(current?.folderId ?? listId ?? '');
    if (!folder?.key) return;
    await act(async () => {
      const saved: SavedItem = await ops.save(
        opsFolder(folder),
        current ? { id: current.id, version: current.version } : undefined,
        value,
      );
      await synced();
      setEditing(null);
      // Shown even when the filters in use would not list it.
      setSelectedId(saved.id);
      setFocusedId(saved.id);
      if (current ? reminder !== undefined : reminder) {
        await ops.setReminder(saved.id, reminder ?? undefined);
      }
    });
  }

  async function deleteShown() {
    const item = selected;
    if (!item || !ops) return;
    await act(async () => {
      await ops.remove(item.id);
      setSelectedId(null);
      await synced();
    });
  }

  async function removeFile(fileId: string) {
    const item = selected;
    const folder = item && folderById(item.folderId);
    if (!item || !folder?.key || !ops) return;
    await act(async () => {
      await ops.removeAttachment(opsFolder(folder), item, fileId);
      await synced();
    });
  }

  async function download(fileId: string) {
    const item = selected;
    const folder = item && folderById(item.folderId);
    const attachment = item?.value.attachments.find((entry) => entry.fileId === fileId);
    if (!folder?.key || !attachment || !ops) return;
    await act(() => ops.download(opsFolder(folder), attachment));
  }

  /** A new list at the top of the vault, or a sublist shared like its parent; then it is open. */
  async function createList(name: string, insideId: string | null) {
    if (!client || !vault || !ops) return false;
    const done = await act(async () => {
      let id: string;
      if (insideId === null) {
        id = await client.createFolder({ vaultId: vault.id, name, kind: 'list' });
      } else {
        const parent = folderById(insideId);
        if (!parent?.key) return false;
        const before = new Set(client.folders.map((folder) => folder.id));
        const opsVault: OpsVault = { ...vault, readOnly: false };
        const problem = await ops.createSublist(opsVault, opsFolder(parent), name);
        await synced();
        id =
          client.folders.find((folder) => !before.has(folder.id) && folder.parentId === parent.id)
            ?.id ?? parent.id;
        if (problem) setNotice(problem);
      }
      await synced();
      openList(id);
      return true;
    });
    return done === true;
  }

  async function deleteOpenList() {
    const list = view?.openList;
    if (!client || !list || hasSublists(client.folders, list.id)) return;
    await act(async () => {
      await client.deleteFolder(list.id);
      openList(null);
      await synced();
    });
  }

  const folderView = selected ? folderOf(client!, selected.folderId) : null;
  return {
    client,
    opening,
    vault,
    open,
    closedUnit:
      vault && !open ? (client?.units.find((unit) => unit.id === vault.id) ?? null) : null,
    filters,
    setFilter,
    view,
    rows,
    openListId: view?.openList?.id ?? null,
    openList,
    showAll,
    selected,
    selectedFolder: folderView,
    selectedShared: !!(client && selected && isSharedFolder(client, selected.folderId)),
    picked,
    clearPicked: () => setPicked(new Set()),
    clickRow,
    dragIds,
    moveTo,
    editing,
    setEditing,
    defaultListId: view ? defaultList(view.lists, view.openList?.id ?? null) : null,
    save,
    deleteShown,
    removeFile,
    download,
    createList,
    deleteOpenList,
    canDeleteOpenList: !!(
      view?.openList &&
      client &&
      !hasSublists(client.folders, view.openList.id)
    ),
    notice,
    setNotice,
    runner,
    refresh,
    synced,
  };
}

export type PasswordsScreenModel = ReturnType<typeof usePasswordsScreen>;
