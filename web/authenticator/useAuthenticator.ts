import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { useApp } from '../pageKit/AppContext';
import { hostClipboard } from '../core/api';
import { copyWithClear, NO_CLIPBOARD_SENTENCE, type CopyOptions } from '../core/clipboard';
import type { FolderLike } from '../core/folders';
import type { OpsFolder } from '../core/operations';
import {
  parseTotpImport,
  splitNewTotp,
  totpItem,
  TotpError,
  type TotpCandidate,
} from '../core/otp';
import type { DecryptedFolder, VaultClient } from '../core/vault';
import { CODES_VAULT } from '../passwords/passwords';
import { serviceOps, type PasswordsOps } from '../passwords/passwordsOps';
import { Problem, failureSentence, useClearedOnRecovery, useRunner } from '../ui/runner';
import {
  addedNotice,
  codesData,
  defaultTarget,
  movedNotice,
  shownRows,
  type CodeRow,
  type CodesFilter,
} from './codesView';
import { useOpenedPasswords } from '../passwords/useOpenedPasswords';
import { secondClock } from './secondClock';

/** What the screen uses of the App's vault client. */
export type CodesClient = Pick<
  VaultClient,
  'vaults' | 'folders' | 'search' | 'sync' | 'ensureBaseList' | 'createFolder'
>;

/** The writes of the screen; the passwords screen's, which go straight to the service. */
export type CodesOps = Pick<PasswordsOps, 'save' | 'move' | 'createSublist'>;

/** Accounts read from a text, waiting for "Add". */
export interface Found {
  fresh: TotpCandidate[];
  dupes: number;
  skipped: number;
  names: string[];
}

export const maxNameLength = 200;
export const PICK_FOLDER_SENTENCE = 'Pick a folder to put them in.';
export const ALREADY_HERE_SENTENCE = 'Those accounts are already here.';
export const NOTHING_TO_ADD_SENTENCE = 'Nothing to add.';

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

const isFavourite = (row: CodeRow): boolean => 'favourite' in row.value && !!row.value.favourite;

export interface AuthenticatorOptions {
  ops?: CodesOps;
  copy?: CopyOptions;
}

/** The state and actions of the authenticator over the App's vault client. */
export function useAuthenticator({ ops: givenOps, copy: copyOptions }: AuthenticatorOptions = {}) {
  const app = useApp();
  const runner = useRunner(app);
  useClearedOnRecovery(runner, app.syncFailure !== null);
  const ops = useMemo(
    () => givenOps ?? (app.session ? serviceOps(app.http, app.session) : null),
    [givenOps, app.http, app.session],
  );
  const opened = useOpenedPasswords(app);
  const client: CodesClient | null = opened.client;
  const opening = opened.opening;
  const [version, setVersion] = useState(0);
  const refresh = () => setVersion((n) => n + 1);
  const clock = useMemo(() => secondClock(), []);
  const [query, setQuery] = useState('');
  const [filter, setFilter] = useState<CodesFilter>({ kind: 'home' });
  const [adding, setAdding] = useState(false);
  const [chosenTarget, setChosenTarget] = useState<string | null>(null);
  const [found, setFound] = useState<Found | null>(null);
  const [readNote, setReadNote] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  // The first visit's making of the "Codes" vault, while it runs.
  const ensuring = useRef<Promise<void> | null>(null);

  // The countdowns move with the clock, and each code when its period turns;
  // the rest of the screen stays as it is.
  useEffect(() => {
    const timer = setInterval(clock.tick, 1000);
    return () => clearInterval(timer);
  }, [clock]);

  const ticks = `${version}:${app.syncTick}:${app.lockTick}`;
  const data = useMemo(() => (client ? codesData(client) : null), [client, ticks]);

  // The first visit makes the "Codes" vault and its top folder; never two attempts at once.
  // It runs beside the page's actions: a picture chosen meanwhile is still read.
  useEffect(() => {
    if (!client || !data || data.mainVaultId || ensuring.current) return;
    ensuring.current = (async () => {
      await client.ensureBaseList(CODES_VAULT);
      await client.sync();
    })()
      .catch((failure: unknown) => runner.setProblem(failureSentence(failure, app)))
      .finally(() => {
        ensuring.current = null;
        refresh();
      });
  }, [client, data]);

  const folderNav = data?.folders ?? [];
  const viewing =
    filter.kind === 'folder' && folderNav.some((folder) => folder.id === filter.folderId)
      ? filter.folderId
      : null;
  const shownFilter: CodesFilter = viewing
    ? { kind: 'folder', folderId: viewing }
    : filter.kind === 'all'
      ? filter
      : { kind: 'home' };
  const rows = useMemo(
    () =>
      data
        ? shownRows(data.rows, client!.folders as readonly FolderLike[], query, shownFilter)
        : [],
    [data, query, filter, viewing],
  );
  const target = data ? defaultTarget(data.writable, chosenTarget, viewing) : null;
  const labelOf = (id: string) => data?.writable.find((one) => one.folder.id === id)?.label ?? '';
  const folderById = (id: string) => client?.folders.find((folder) => folder.id === id) ?? null;

  const synced = async () => {
    if (client) await Promise.resolve(client.sync()).catch(() => undefined);
    refresh();
  };

  /** Runs an action; a stale copy is synchronised before the failure is shown. */
  const act = <T>(action: () => Promise<T>) =>
    runner.run(async () => {
      try {
        return await action();
      } catch (failure) {
        if (failure instanceof TotpError) throw new Problem(failure.message);
        if (client && retryFirst.has(codeOf(failure) as string)) {
          await Promise.resolve(client.sync()).catch(() => undefined);
          refresh();
        }
        throw failure;
      }
    });

  function showFolder(id: string | null) {
    setFilter(id === null ? { kind: 'home' } : { kind: 'folder', folderId: id });
  }

  function openPanel(open: boolean) {
    setAdding(open);
    setFound(null);
    setReadNote(null);
    if (!open) runner.setProblem(null);
  }

  /** Reads pasted or scanned text into the found list. */
  async function readText(text: string) {
    if (!data) return;
    await act(async () => {
      const parsed = parseTotpImport(text);
      const split = splitNewTotp(
        parsed.accounts,
        data.rows.map((row) => row.item),
      );
      setReadNote(null);
      if (split.fresh.length === 0) {
        setFound(null);
        setReadNote(split.dupes.length > 0 ? ALREADY_HERE_SENTENCE : NOTHING_TO_ADD_SENTENCE);
        return;
      }
      setFound({
        fresh: split.fresh,
        dupes: split.dupes.length,
        skipped: parsed.skipped,
        names: split.fresh.map((candidate) => candidate.issuer || candidate.account),
      });
    });
  }

  /** A failure of the camera or a picture, shown like any other. */
  const fail = (failure: unknown) => act(() => Promise.reject(failure));

  function setName(index: number, name: string) {
    setFound((old) =>
      old ? { ...old, names: old.names.map((one, at) => (at === index ? name : one)) } : old,
    );
  }

  /**
   * Saves the found accounts in the target folder. The copy is synchronised and
   * split again first, so a retry after a part-way failure adds nothing twice.
   */
  async function addFound() {
    if (!client || !ops || !found) return;
    await act(async () => {
      // Accounts found while the vault is still being made go to its folder once it is there.
      let to = target;
      if (!to && ensuring.current) {
        await ensuring.current;
        to = defaultTarget(codesData(client).writable, chosenTarget, viewing);
      }
      const folder = to ? folderById(to) : null;
      if (!folder?.key) throw new Problem(PICK_FOLDER_SENTENCE);
      await client.sync();
      const current = codesData(client).rows.map((row) => row.item);
      const again = splitNewTotp(found.fresh, current);
      let added = 0;
      try {
        for (const candidate of again.fresh) {
          const name = found.names[found.fresh.indexOf(candidate)] ?? '';
          await ops.save(opsFolder(folder), undefined, totpItem(candidate, name));
          added += 1;
        }
      } finally {
        await synced();
      }
      setNotice(addedNotice(added, found.dupes + again.dupes.length, found.skipped));
      setFound(null);
      setReadNote(null);
      setAdding(false);
      showFolder(folder.id);
    });
  }

  async function copyCode(row: CodeRow, code: string) {
    try {
      const seconds = (await app.settledPolicy()).clipClearSeconds;
      await copyWithClear(code, seconds, copyOptions ?? { host: hostClipboard() });
    } catch {
      setNotice(NO_CLIPBOARD_SENTENCE);
      return;
    }
    app.itemEvent('item.copy', row.id, 'totp');
    setNotice(`Copied the code for ${row.name}.`);
  }

  async function saveValue(row: CodeRow, change: Record<string, unknown>) {
    const folder = folderById(row.folderId);
    if (!folder?.key || !ops) return false;
    await ops.save(opsFolder(folder), { id: row.id, version: row.item.version }, {
      ...row.item.value,
      ...change,
    } as typeof row.item.value);
    await synced();
    return true;
  }

  async function toggleFavourite(row: CodeRow) {
    const favourite = !isFavourite(row);
    await act(async () => {
      if (!(await saveValue(row, { favourite }))) return;
      setNotice(
        favourite
          ? `${row.name} is a favourite. It shows on the Codes home page.`
          : `${row.name} is no longer a favourite.`,
      );
    });
  }

  async function rename(row: CodeRow, name: string): Promise<boolean> {
    const title = [...name.trim()].slice(0, maxNameLength).join('');
    if (!title) return false;
    const done = await act(async () => {
      if (!(await saveValue(row, { title }))) return false;
      setNotice(`Renamed to ${title}.`);
      return true;
    });
    return done === true;
  }

  /** Saves each code anew in the target folder and deletes the original; those already there stay. */
  async function moveTo(targetId: string, ids: readonly string[]) {
    const to = folderById(targetId);
    const label = labelOf(targetId);
    if (!client || !ops || !to?.key || !label || !data) return;
    const moving = ids
      .map((id) => data.rows.find((row) => row.id === id))
      .filter((row): row is CodeRow => !!row && row.folderId !== targetId);
    if (moving.length === 0) return;
    await act(async () => {
      let moved = 0;
      try {
        for (const row of moving) {
          const from = folderById(row.folderId);
          if (!from?.key) continue;
          await ops.move(opsFolder(from), row.item, opsFolder(to));
          moved += 1;
        }
      } finally {
        setNotice(movedNotice(moved, label));
        await synced();
      }
    });
  }

  /** A folder inside the one being viewed, shared like it; else at the top of the main vault. */
  async function createFolder(name: string): Promise<boolean> {
    const trimmed = name.trim();
    if (!client || !ops || !data?.mainVaultId || !trimmed) return false;
    const done = await act(async () => {
      let id: string;
      const parent = viewing ? folderById(viewing) : null;
      if (parent?.key) {
        const vault = client.vaults.find((one) => one.id === parent.vaultId);
        if (!vault) return false;
        const before = new Set(client.folders.map((folder) => folder.id));
        const problem = await ops.createSublist(
          { ...vault, readOnly: false },
          opsFolder(parent),
          trimmed,
        );
        await synced();
        id =
          client.folders.find((folder) => !before.has(folder.id) && folder.parentId === parent.id)
            ?.id ?? parent.id;
        if (problem) setNotice(problem);
      } else {
        id = await client.createFolder({ vaultId: data.mainVaultId!, name: trimmed, kind: 'list' });
        await synced();
      }
      showFolder(id);
      return true;
    });
    return done === true;
  }

  return {
    client,
    opening,
    data,
    clock,
    query,
    setQuery,
    filter: shownFilter,
    showFolder,
    showAll: () => setFilter({ kind: 'all' }),
    viewing,
    rows,
    hasFavourites: !!data?.rows.some(isFavourite),
    adding,
    openPanel,
    target,
    chooseTarget: setChosenTarget,
    found,
    readNote,
    readText,
    fail,
    setName,
    addFound,
    copyCode,
    toggleFavourite,
    rename,
    moveTo,
    createFolder,
    labelOf,
    notice,
    runner,
  };
}

export type AuthenticatorModel = ReturnType<typeof useAuthenticator>;
