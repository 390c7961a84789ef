import { useEffect, useRef, useState } from 'preact/hooks';
import type { AppContextValue } from '../../pageKit/AppContext';
import { navigate } from '../../pageKit/router';
import type { FolderKind } from '../../core/crypto';
import {
  createFolder,
  createVault,
  deleteFolder,
  ensurePersonalVault,
  listFolders,
  listItems,
  moveFolder,
  moveItemWithFiles,
  reloadVault,
  renameFolder,
  renameVault,
  type SavedItem,
} from '../../core/operations';
import type { VaultClient } from '../../core/vault';
import { failureSentence, useClearedOnRecovery, useRunner } from '../../ui/runner';
import {
  isIncoming,
  markClosed,
  movedNotice,
  ownWritable,
  unitIdOf,
  uploadText,
} from './pageRules';
import type { InheritedGroup, PageFolder, PageVault, SeamContext, VaultPageSeams } from './seams';

/** The panel of the detail pane; a safety code names its person. */
export type OpenPanel =
  'members' | 'delete' | 'destruct' | 'password' | 'art' | 'share' | { code: string } | null;

export interface FolderDraft {
  parentId: string | null;
  name: string;
  kind: FolderKind;
}

export interface UnlockCard {
  id: string;
  name: string;
  locked: boolean;
  unit: PageVault;
}

/** The query of an address that leads into a vault: /vault?vault=…&folder=…&item=… */
export interface EntryQuery {
  vault?: string | null;
  folder?: string | null;
  item?: string | null;
}

const codeOf = (failure: unknown): unknown => (failure as { code?: unknown } | null)?.code;

/**
 * Everything the vault page knows and does: the units, the open unit and folder,
 * the items, the drafts and notices. Every change runs through `run`, which
 * keeps the open unit's lock from running out and re-reads the unit when its
 * key was replaced elsewhere.
 */
export function useVaultPage(app: AppContextValue, seams: VaultPageSeams, query?: EntryQuery) {
  const runner = useRunner(app);
  useClearedOnRecovery(runner, app.syncFailure !== null);
  const session = app.session;
  const seamContext = (): SeamContext => ({ http: app.http, session: session! });

  const [vaults, setVaults] = useState<PageVault[] | null>(null);
  const [loadProblem, setLoadProblem] = useState<string | null>(null);
  const [inherited, setInherited] = useState<InheritedGroup[]>([]);
  const [incomingCount, setIncomingCount] = useState(0);
  const [client, setClient] = useState<VaultClient | null>(null);
  const [art, setArt] = useState<Record<string, string>>({});

  const [unit, setUnit] = useState<PageVault | null>(null);
  const [folders, setFolders] = useState<PageFolder[]>([]);
  const [folder, setFolder] = useState<PageFolder | null>(null);
  const [items, setItems] = useState<SavedItem[]>([]);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [editing, setEditing] = useState<'new' | 'edit' | null>(null);
  const [panel, setPanel] = useState<OpenPanel>(null);

  const [unlock, setUnlock] = useState<UnlockCard | null>(null);
  const [renaming, setRenaming] = useState<string | null>(null);
  const [converting, setConverting] = useState(false);
  const [draft, setDraft] = useState<FolderDraft | null>(null);
  const [folderRename, setFolderRename] = useState<string | null>(null);
  const [moveTarget, setMoveTarget] = useState<string | null | undefined>(undefined);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const [contextMenu, setContextMenu] = useState<{
    folder: PageFolder;
    x: number;
    y: number;
  } | null>(null);
  const [progress, setProgress] = useState<string | null>(null);
  const [vaultNotice, setVaultNotice] = useState<string | null>(null);
  const [sharingNotice, setSharingNotice] = useState<string | null>(null);
  const [movedText, setMovedText] = useState<string | null>(null);
  const [notSharedWith, setNotSharedWith] = useState<string[]>([]);

  // The latest state for actions that finish after a render.
  const latest = useRef({ unit, folder, client, vaults });
  latest.current = { unit, folder, client, vaults };

  const closedUnitIds = (from: VaultClient | null = latest.current.client) =>
    new Set(from?.units.filter((one) => one.closed).map((one) => one.id));

  /** Whether a unit needs its password before it opens. */
  const isClosed = (one: PageVault): boolean =>
    isIncoming(one) ? closedUnitIds().has('shared') : !one.key || !!one.closed;

  const touch = (one: PageVault | null = latest.current.unit) => {
    if (one && !one.readOnly) latest.current.client?.locks.touch(unitIdOf(one));
  };

  /**
   * The session for reading a vault again: a vault with its own password gets
   * its key from the passwords client, which holds it while the vault is open.
   */
  const sessionFor = (vaultId: string) => {
    const key = latest.current.client?.vaultKey(vaultId);
    return key ? { ...session!, vaultKeys: new Map([[vaultId, key]]) } : session!;
  };

  const replaceVault = (next: PageVault) =>
    setVaults((old) => old && old.map((one) => (one.id === next.id ? next : one)));

  const clearFolderState = () => {
    setSelectedId(null);
    setEditing(null);
    setPanel(null);
    setConfirmDelete(false);
    setMoveTarget(undefined);
    setFolderRename(null);
    setSharingNotice(null);
    setNotSharedWith([]);
    setMovedText(null);
  };

  const goHome = () => {
    setUnit(null);
    setFolders([]);
    setFolder(null);
    setItems([]);
    clearFolderState();
    setDraft(null);
    setRenaming(null);
    setConverting(false);
    setContextMenu(null);
    setVaultNotice(null);
  };

  const showFolder = async (
    next: PageFolder | null,
    of: PageVault | null = latest.current.unit,
  ) => {
    touch(of);
    // Items the passwords client has decrypted already are shared with it, not decrypted again.
    const known = latest.current.client?.decryptedValue;
    const list = next ? (await listItems(app.http, next, known)).items : [];
    setFolder(next);
    setItems(list);
    clearFolderState();
    return list;
  };

  const listUnitFolders = async (one: PageVault): Promise<PageFolder[]> => {
    if (!isIncoming(one)) return listFolders(app.http, one);
    const shared = (await seams.incoming?.listFolders(seamContext())) ?? [];
    setIncomingCount(shared.length);
    return shared;
  };

  /** Opens a unit that is open already (has its key), then the folder with `folderId`. */
  const showUnit = async (one: PageVault, folderId?: string | null) => {
    const list = await listUnitFolders(one);
    setUnlock(null);
    setUnit(one);
    setRenaming(null);
    setConverting(false);
    setVaultNotice(null);
    setDraft(null);
    setFolders(list);
    const wanted = folderId ? (list.find((entry) => entry.id === folderId) ?? null) : null;
    await showFolder(wanted, one);
    return wanted;
  };

  /** A key replaced elsewhere: the open unit is read again at the same folder. */
  const reloadAfterStaleKey = async (open: PageVault, at: PageFolder | null) => {
    let fresh = open;
    if (ownWritable(open) && session) {
      fresh = await reloadVault(app.http, sessionFor(open.id), open);
      replaceVault(fresh);
    }
    await showUnit(fresh, at?.id);
  };

  /** Every action of the page: one at a time, the open unit's lock touched, its failure shown. */
  const run = <T>(action: () => Promise<T>) =>
    runner.run(async () => {
      const { unit: open, folder: at } = latest.current;
      touch(open);
      try {
        return await action();
      } catch (failure) {
        if (codeOf(failure) === 'stale_key' && open) {
          await reloadAfterStaleKey(open, at).catch(() => {});
        }
        throw failure;
      }
    });

  // Loading, once per sign-in.
  useEffect(() => {
    if (!session) return;
    let live = true;
    const context = { http: app.http, session };
    (async () => {
      const after = seams.afterPersonalVault;
      const list = await ensurePersonalVault(app.http, session, {
        ...(after ? { after: (vault) => after(context, vault) } : {}),
      });
      const passwords = await app.passwords().catch(() => null);
      // Without a fresh sync the units stay as last known; the page still opens.
      await passwords?.sync().catch(() => {});
      if (!live) return;
      setClient(passwords);
      latest.current.client = passwords;
      passwords
        ?.loadPrefs()
        .then((prefs) => live && setArt(prefs?.art ?? {}))
        // The doors by default when the preferences cannot be read.
        .catch(() => {});
      // Vaults with their own password that are open in the client have their key there.
      const keyed = list.map((one) =>
        one.locked && !one.key ? { ...one, key: passwords?.vaultKey(one.id) ?? null } : one,
      );
      const marked = markClosed(keyed, closedUnitIds(passwords));
      const groups = (await seams.inherited?.load(context)) ?? [];
      const shared = seams.incoming ? await seams.incoming.listFolders(context) : [];
      await seams.kitCheck?.(context);
      if (!live) return;
      setInherited(groups);
      setIncomingCount(shared.length);
      if (query?.vault) {
        const wanted = marked.find((one) => one.id === query.vault);
        if (wanted?.key) {
          latest.current.vaults = marked;
          const at = await showUnit(wanted, query.folder);
          if (at && query.item) setSelectedId(query.item);
        }
        navigate('/vault', { replace: true });
      }
      if (live) setVaults(marked);
    })().catch((failure) => live && setLoadProblem(failureSentence(failure, app)));
    return () => {
      live = false;
    };
  }, [session]);

  // What others share changes under the page: the count, and the unit while it is open.
  useEffect(() => {
    const incoming = seams.incoming;
    if (!session || !incoming || !vaults) return;
    let live = true;
    (async () => {
      const open = latest.current.unit;
      if (!open || !isIncoming(open)) {
        const shared = await incoming.listFolders(seamContext());
        if (live) setIncomingCount(shared.length);
        return;
      }
      const at = latest.current.folder;
      const list = await listUnitFolders(open);
      if (!live || latest.current.unit !== open) return;
      if (at && !list.some((one) => one.id === at.id)) await showUnit(open);
      else setFolders(list);
    })().catch(() => {});
    return () => {
      live = false;
    };
  }, [app.syncTick]);

  // A lock elsewhere (timer, tray, another page) closes what this page shows.
  useEffect(() => {
    if (!client || !vaults) return;
    const closed = closedUnitIds(client);
    const marked = markClosed(vaults, closed);
    if (marked.some((one, index) => one !== vaults[index])) setVaults(marked);
    if (unit && !unit.readOnly && closed.has(unitIdOf(unit))) goHome();
  }, [app.lockTick]);

  /** A tile or switcher entry: a closed unit asks for its password first. */
  const chooseUnit = (one: PageVault) => {
    if (isClosed(one)) {
      goHome();
      setUnlock({ id: unitIdOf(one), name: one.name, locked: !!one.locked, unit: one });
      return;
    }
    setUnlock(null);
    void run(() => showUnit(one));
  };

  /** After the unlock card opened the unit. */
  const unlocked = () =>
    void run(async () => {
      const card = unlock;
      if (!card || !session) return;
      if (isIncoming(card.unit)) {
        await showUnit(card.unit);
        return;
      }
      // Read again so that the vault has its key.
      const fresh = await reloadVault(app.http, sessionFor(card.unit.id), card.unit);
      replaceVault(fresh);
      await showUnit(fresh);
    });

  const openFolder = (next: PageFolder | null) => void run(() => showFolder(next));

  const createNewVault = (name: string) =>
    run(async () => {
      if (!session) return;
      const made = await createVault(app.http, session, name.trim());
      setVaults((old) => [...(old ?? []), made]);
      await showUnit(made);
      await latest.current.client?.sync().catch(() => {});
    });

  const lockUnit = () =>
    run(async () => {
      const open = latest.current.unit;
      if (!open || !client) return;
      await client.closeUnit(unitIdOf(open));
      if (!isIncoming(open)) replaceVault({ ...open, key: null, closed: true });
      goHome();
      app.bumpLock();
    });

  const renameOpenVault = (name: string) =>
    run(async () => {
      const open = latest.current.unit;
      if (!open || !name.trim()) return;
      await renameVault(app.http, open, name.trim(), session ?? undefined);
      const renamed = { ...open, name: name.trim() };
      replaceVault(renamed);
      setUnit(renamed);
      setRenaming(null);
    });

  const convertVault = () =>
    run(async () => {
      const open = latest.current.unit;
      const convert = seams.sharing?.convert;
      if (!open || !convert) return;
      const shared = await convert(seamContext(), open);
      replaceVault(shared);
      setUnit(shared);
      setConverting(false);
      await latest.current.client?.sync().catch(() => {});
      setPanel('members');
    });

  const setVaultPicture = (tile: string) =>
    run(async () => {
      const open = latest.current.unit;
      if (!open || !client) return;
      setArt((await client.setVaultArt(open.id, tile)).art ?? {});
    });

  /** A new list or folder from the draft, under its parent or at the top. */
  const addFolder = () =>
    run(async () => {
      const open = latest.current.unit;
      if (!open || !draft || !draft.name.trim()) return;
      const name = draft.name.trim();
      const parent = draft.parentId ? folders.find((one) => one.id === draft.parentId) : undefined;
      let made: PageFolder;
      let notice: string | null = null;
      let skipped: string[] = [];
      const shareUnder = seams.sharing?.createSubfolder;
      if (parent && shareUnder) {
        const result = await shareUnder(seamContext(), open, parent, name, draft.kind);
        made = result.folder;
        skipped = result.skipped;
        notice = result.error
          ? `The sublist was made, but it could not be shared with the people “${parent.name}” is shared with (${result.error}). Ask an owner to share it.`
          : result.viaGroup
            ? `The sublist was made, but people who see “${parent.name}” through a group cannot see it yet. Share it with the group too.`
            : null;
      } else {
        made = await createFolder(app.http, open, name, parent?.id, draft.kind);
      }
      setFolders((old) => [...old, made]);
      setDraft(null);
      await showFolder(made, open);
      // Opening the folder cleared the notices; the ones about this sublist stay.
      setSharingNotice(notice);
      setNotSharedWith(skipped);
    });

  const renameOpenFolder = (name: string) =>
    run(async () => {
      const at = latest.current.folder;
      if (!at || !name.trim()) return;
      const renamed = { ...at, ...(await renameFolder(app.http, at, name.trim())) };
      setFolders((old) => old.map((one) => (one.id === renamed.id ? renamed : one)));
      setFolder(renamed);
      setFolderRename(null);
    });

  const moveOpenFolder = (to: PageFolder | null, moved = latest.current.folder) =>
    run(async () => {
      if (!moved) return;
      const placed = { ...moved, ...(await moveFolder(app.http, moved, to?.id ?? null)) };
      setFolders((old) => old.map((one) => (one.id === placed.id ? placed : one)));
      if (latest.current.folder?.id === placed.id) setFolder(placed);
      setMoveTarget(undefined);
    });

  /** A folder changed elsewhere on the page replaces the page's copy. */
  const replaceFolder = (next: PageFolder) => {
    setFolders((old) => old.map((one) => (one.id === next.id ? next : one)));
    if (latest.current.folder?.id === next.id) {
      latest.current.folder = next;
      setFolder(next);
    }
  };

  const deleteOpenFolder = () =>
    run(async () => {
      const at = latest.current.folder;
      if (!at) return;
      await deleteFolder(app.http, at);
      const rest = folders.filter((one) => one.id !== at.id);
      setFolders(rest);
      const parent = at.parentId ? (rest.find((one) => one.id === at.parentId) ?? null) : null;
      await showFolder(parent);
    });

  /** Items dropped on a folder: moved with their files, one after the other. */
  const dropItems = (target: PageFolder, ids: readonly string[]) => {
    const from = latest.current.folder;
    if (!from || target.id === from.id || target.kind === 'folder') return;
    return run(async () => {
      let moved = 0;
      try {
        for (const id of ids) {
          const item = items.find((one) => one.id === id);
          if (!item) continue;
          await moveItemWithFiles(app.http, from, item, target);
          moved += 1;
          setItems((old) => old.filter((one) => one.id !== id));
          setSelectedId((was) => (was === id ? null : was));
        }
      } finally {
        setMovedText(movedNotice(moved, target.name));
      }
    });
  };

  /** Runs uploads one after the other with the progress line. */
  const upload = async (
    files: readonly File[],
    each: (file: File, progress: (share: number) => void) => Promise<unknown>,
  ) => {
    try {
      for (const [index, file] of files.entries()) {
        setProgress(uploadText(file.name, index, files.length));
        await each(file, (share) => setProgress(uploadText(file.name, index, files.length, share)));
      }
    } finally {
      setProgress(null);
    }
  };

  // Panels' callbacks.
  const vaultDeleted = () => {
    const open = latest.current.unit;
    if (!open) return;
    setVaults((old) => old && old.filter((one) => one.id !== open.id));
    goHome();
    void latest.current.client?.sync().catch(() => {});
  };
  const vaultReplaced = (next: PageVault) => {
    replaceVault(next);
    if (latest.current.unit?.id === next.id) setUnit(next);
    void latest.current.client?.sync().catch(() => {});
  };
  const vaultRekeyed = (next: PageVault) =>
    void run(async () => {
      const before = latest.current.unit;
      replaceVault(next);
      await showUnit(next, latest.current.folder?.id);
      setPanel('members');
      if (before?.locked)
        setVaultNotice(
          'Removing someone replaces the vault key, so your vault password was removed. Set it again.',
        );
    });

  /** Folders re-keyed by a revocation: their new keys replace the old, the open one's items re-read. */
  const foldersRekeyed = (rekeyed: PageFolder[]) => {
    if (rekeyed.length === 0) return;
    const byId = new Map(rekeyed.map((one) => [one.id, one]));
    const fresh = (one: PageFolder): PageFolder => {
      const next = byId.get(one.id);
      return next ? { ...one, key: next.key, keyVersion: next.keyVersion } : one;
    };
    setFolders((old) => old.map(fresh));
    const at = latest.current.folder;
    if (!at || !byId.has(at.id)) return;
    const updated = fresh(at);
    setFolder(updated);
    latest.current.folder = updated;
    // The items were written again under the new key; later edits need their new versions.
    void listItems(app.http, updated, latest.current.client?.decryptedValue)
      .then(({ items: list }) => latest.current.folder === updated && setItems(list))
      .catch((failure: unknown) => runner.setProblem(failureSentence(failure, app)));
  };

  const select = (id: string | null) => {
    setSelectedId(id);
    setEditing(null);
    setPanel(null);
  };

  return {
    ...runner,
    run,
    seamContext,
    vaults,
    loadProblem,
    inherited,
    incomingCount,
    client,
    art,
    unit,
    folders,
    folder,
    items,
    setItems,
    selectedId,
    select,
    editing,
    setEditing,
    panel,
    setPanel,
    unlock,
    setUnlock,
    renaming,
    setRenaming,
    converting,
    setConverting,
    draft,
    setDraft,
    folderRename,
    setFolderRename,
    moveTarget,
    setMoveTarget,
    confirmDelete,
    setConfirmDelete,
    contextMenu,
    setContextMenu,
    progress,
    vaultNotice,
    sharingNotice,
    setSharingNotice,
    movedText,
    notSharedWith,
    isClosed,
    touch,
    goHome,
    chooseUnit,
    unlocked,
    openFolder,
    createNewVault,
    lockUnit,
    renameOpenVault,
    convertVault,
    setVaultPicture,
    addFolder,
    renameOpenFolder,
    replaceFolder,
    moveOpenFolder,
    deleteOpenFolder,
    dropItems,
    upload,
    vaultDeleted,
    vaultReplaced,
    vaultRekeyed,
    foldersRekeyed,
    replaceVault,
  };
}

export type VaultPageModel = ReturnType<typeof useVaultPage>;
