import type { Session } from '../core/account';
import type { ServiceClient } from '../core/api';
import { memoryStore } from '../core/cache';
import type { Bytes } from '../core/crypto';
import { folderPathName, folderSubtree, type FolderLike } from '../core/folders';
import {
  createVaultClient,
  filterItems,
  searchTextOf,
  searchWanted,
  type DecryptedFolder,
  type DecryptedItem,
  type DecryptedVault,
  type VaultClientOptions,
} from '../core/vault';

export const PASSWORDS_VAULT = 'Passwords';
export const CODES_VAULT = 'Codes';
/** The client's automatic lock of units without their own setting, in minutes. */
export const passwordsLockMinutes = 15;
/** How often the application asks the client to close idle units. */
export const lockTickMs = 60_000;

/** What the functions below read of the vault client. */
export interface PasswordsData {
  readonly vaults: readonly DecryptedVault[];
  readonly folders: readonly DecryptedFolder[];
  search(text: string, options?: { touch?: boolean }): DecryptedItem[];
}

/** The session, with the keys of vaults whose own password was typed, shared by its clients. */
export type PasswordsSession = Session & { vaultKeys?: Map<string, Bytes> };

export interface OpenPasswordsOptions {
  onAllClosed?: () => void;
  /** Hears every change of the client's view. */
  onChange?: () => void;
  /** Further client options (tests: key derivation, clock). */
  client?: Partial<VaultClientOptions>;
}

/**
 * The vault client of a signed-in user: kept in memory only, 15 minutes of
 * automatic lock, and synchronised once before it is handed out.
 */
export async function openPasswords(
  http: ServiceClient,
  session: PasswordsSession,
  { onAllClosed, onChange, client: extra = {} }: OpenPasswordsOptions = {},
) {
  const client = await createVaultClient({
    http,
    store: memoryStore(),
    vmk: session.vmk,
    keyPair: session.keyPair,
    lockMinutes: passwordsLockMinutes,
    vaultKeys: (session.vaultKeys ??= new Map()),
    ...(onAllClosed ? { onAllClosed } : {}),
    ...(onChange ? { onChange } : {}),
    ...extra,
  });
  await client.sync();
  return client;
}

const special = (vault: DecryptedVault, name: string) =>
  vault.kind === 'personal' && vault.name === name;

export const isPasswordsVault = (vault: DecryptedVault) => special(vault, PASSWORDS_VAULT);
export const isCodesVault = (vault: DecryptedVault) => special(vault, CODES_VAULT);

/** The first readable "Passwords" vault, or null. */
export function passwordsVault(data: PasswordsData): DecryptedVault | null {
  return data.vaults.find((vault) => isPasswordsVault(vault) && !vault.error) ?? null;
}

/** Ids of every readable "Codes" vault. */
export function codesVaultIds(data: PasswordsData): Set<string> {
  return new Set(
    data.vaults.filter((vault) => isCodesVault(vault) && !vault.error).map((vault) => vault.id),
  );
}

/** The readable "Codes" vault whose id sorts first, or null. */
export function codesVault(data: PasswordsData): DecryptedVault | null {
  const [first] = [...codesVaultIds(data)].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  return data.vaults.find((vault) => vault.id === first) ?? null;
}

/** A folder as the screens need it: what the user may do there and who shared it. */
export interface FolderAccessView {
  id: string;
  vaultId: string | null;
  name: string;
  key: Bytes;
  keyVersion: number;
  readOnly: boolean;
  fillOnly: boolean;
  sharedBy: string | null;
}

/** The folder's access, or null when it is unknown or has no key. */
export function folderOf(data: PasswordsData, folderId: string): FolderAccessView | null {
  const folder = data.folders.find((candidate) => candidate.id === folderId);
  if (!folder?.key) return null;
  return {
    id: folder.id,
    vaultId: folder.vaultId,
    name: folder.name,
    key: folder.key,
    keyVersion: folder.keyVersion,
    readOnly: folder.access !== 'write',
    fillOnly: folder.access === 'fill',
    sharedBy: folder.sharedBy ?? null,
  };
}

export interface PasswordRow extends DecryptedItem {
  /** Vault and folder path, or the folder path and who shared it. */
  where: string;
  /** The folder path for own folders, else the same as `where`. */
  place: string;
}

/** Which rows a list shows, before any search. */
export interface PasswordScope {
  favourites?: boolean;
  /** Every type of item, not only logins. */
  all?: boolean;
  /** This folder and every folder below it. */
  folderId?: string;
  vaultId?: string;
}

export interface PasswordRowOptions extends PasswordScope {
  query?: string;
}

/** Every readable item of the client as a row, sorted once, with what the filters need. */
export interface PasswordIndex {
  /** Readable items of every type, by title then id. */
  rows: readonly PasswordRow[];
  /** Each row's place among `rows`. */
  placeById: ReadonlyMap<string, number>;
  /** Each row's search text, at its place. */
  texts: readonly string[];
  /** The rows' folders, and each row's folder as its number among them, at its place. */
  rowFolders: readonly string[];
  folderAt: Uint32Array;
  /** The items that could not be read. */
  unreadable: readonly DecryptedItem[];
  folders: readonly DecryptedFolder[];
  folderById: ReadonlyMap<string, DecryptedFolder>;
}

const titleOrder = new Intl.Collator();

/** The rows of every readable item, placed and sorted: made once for each view of the client. */
export function passwordIndex(data: PasswordsData): PasswordIndex {
  const folders = data.folders as readonly FolderLike[];
  const folderById = new Map(data.folders.map((folder) => [folder.id, folder]));
  const vaultNames = new Map(data.vaults.map((vault) => [vault.id, vault.name]));
  const places = new Map<string, { where: string; place: string }>();
  const placeOf = (folder: DecryptedFolder | undefined, id: string) => {
    let known = places.get(id);
    if (!known) {
      const path = folderPathName(folders, id);
      if (folder?.via === 'share' || (folder && folder.vaultId === null)) {
        const where = `${path} (from ${folder.sharedBy || 'a former member'})`;
        known = { where, place: where };
      } else {
        const vaultName = (folder?.vaultId && vaultNames.get(folder.vaultId)) ?? '';
        known = { where: `${vaultName} › ${path}`, place: path };
      }
      places.set(id, known);
    }
    return known;
  };

  const rows: PasswordRow[] = [];
  const unreadable: DecryptedItem[] = [];
  for (const item of data.search('', { touch: false })) {
    if (item.error) unreadable.push(item);
    else rows.push({ ...item, ...placeOf(folderById.get(item.folderId), item.folderId) });
  }
  rows.sort(
    (a, b) =>
      titleOrder.compare(a.value.title, b.value.title) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0),
  );
  const rowFolders: string[] = [];
  const numbers = new Map<string, number>();
  const folderAt = new Uint32Array(rows.length);
  rows.forEach((row, place) => {
    let number = numbers.get(row.folderId);
    if (number === undefined)
      numbers.set(row.folderId, (number = rowFolders.push(row.folderId) - 1));
    folderAt[place] = number;
  });
  return {
    rows,
    placeById: new Map(rows.map((row, place) => [row.id, place])),
    texts: rows.map(searchTextOf),
    rowFolders,
    folderAt,
    unreadable,
    folders: data.folders,
    folderById,
  };
}

/** The row of that id, if the index has one. */
export function rowById(index: PasswordIndex, id: string): PasswordRow | undefined {
  const place = index.placeById.get(id);
  return place === undefined ? undefined : index.rows[place];
}

/** Whether a row is in the scope. */
function scopeTest(
  index: PasswordIndex,
  { favourites = false, all = false, folderId, vaultId }: PasswordScope,
): (row: PasswordRow) => boolean {
  const subtree =
    folderId === undefined
      ? null
      : new Set(folderSubtree(index.folders as readonly FolderLike[], folderId));
  return (row) => {
    if (subtree && !subtree.has(row.folderId)) return false;
    if (vaultId !== undefined && index.folderById.get(row.folderId)?.vaultId !== vaultId)
      return false;
    if (!all && row.value.type !== 'login') return false;
    return !favourites || ('favourite' in row.value && !!row.value.favourite);
  };
}

/** The index's rows a list shows before any search, in the index's order. */
function scopedRows(index: PasswordIndex, scope: PasswordScope = {}): PasswordRow[] {
  return index.rows.filter(scopeTest(index, scope));
}

/** A mark at the place of each row of the index that the scope shows: 1 shown, 0 not. */
export function scopeMarks(index: PasswordIndex, scope: PasswordScope = {}): Uint8Array {
  const inScope = scopeTest(index, scope);
  const marks = new Uint8Array(index.rows.length);
  index.rows.forEach((row, place) => {
    if (inScope(row)) marks[place] = 1;
  });
  return marks;
}

/** What a query found among the index's rows. */
export interface Found {
  /** The text looked for (see `searchWanted`). */
  wanted: string;
  /** The places of every row it matches, of any scope; null: every row. */
  places: Int32Array | null;
  /** The matches the scope shows, in the index's order. */
  listed: ListedRows;
  /** The folders of every match, of any scope. */
  folderIds: readonly string[];
  /** Whether the row of that id is among `listed`. */
  lists(id: string): boolean;
}

/** Rows picked from the index's rows, read one at a time rather than copied. */
export interface ListedRows {
  readonly length: number;
  at(index: number): PasswordRow;
  ids(): string[];
}

/** The rows at these places. */
export const rowsAt = (rows: readonly PasswordRow[], places: Int32Array): ListedRows => ({
  length: places.length,
  at: (index) => rows[places[index]!]!,
  ids: () => Array.from(places, (place) => rows[place]!.id),
});

/** How many recent results a search keeps to narrow from. */
const RECENT = 4;

/** A query's matches: their places among the rows and a mark for each folder they are in; null: every row. */
interface Matches {
  places: Int32Array | null;
  folders: Uint8Array | null;
}

/** The texts one after another, a line break between each, and where each starts. */
interface Haystack {
  haystack: string;
  /** The start of each text, and one past the end of the haystack after the last. */
  starts: Int32Array;
}

function haystackOf(texts: readonly string[]): Haystack {
  const starts = new Int32Array(texts.length + 1);
  let at = 0;
  texts.forEach((text, place) => {
    starts[place] = at;
    at += text.length + 1;
  });
  starts[texts.length] = at;
  // One joined string, not joined and added to: a string made by adding is
  // copied into one piece by the first search, which takes long at this size.
  return { haystack: texts.join('\n'), starts };
}

/**
 * Writes into `places` the place of every text that contains `wanted` (not
 * empty), in order, and answers how many. It looks through the texts laid end
 * to end, from one match to the next, which costs far less than looking in
 * each text on its own when most of them are looked in; a match across the
 * end of a text is passed over.
 */
function placesContaining({ haystack, starts }: Haystack, wanted: string, places: Int32Array) {
  const texts = starts.length - 1;
  let found = 0;
  let place = 0;
  let at = haystack.indexOf(wanted);
  while (at !== -1) {
    while (starts[place + 1]! <= at) place++;
    // A text ends one before the next one starts (at the line break between them).
    if (at + wanted.length >= starts[place + 1]!) {
      at = haystack.indexOf(wanted, at + 1);
      continue;
    }
    places[found++] = place;
    if (++place === texts) break;
    at = haystack.indexOf(wanted, starts[place]);
  }
  return found;
}

/**
 * A search over the index's rows, one query after another, that goes once
 * through the texts it looks in: a query that contains a recent one looks
 * only through that one's matches, kept as places, unless they are most of
 * the rows; it picks the rows the scope (`scopeMarks`) shows as it goes.
 */
export function narrowingSearch(index: PasswordIndex) {
  const { rows, texts, folderAt, rowFolders } = index;
  const laidOut = haystackOf(texts);
  const found = (
    wanted: string,
    { places, folders }: Matches,
    marks: Uint8Array,
    listed: Int32Array,
  ): Found => ({
    wanted,
    places,
    listed: rowsAt(rows, listed),
    folderIds: folders ? rowFolders.filter((_, number) => folders[number]) : rowFolders,
    lists(id) {
      const place = index.placeById.get(id);
      return (
        place !== undefined &&
        marks[place] === 1 &&
        (wanted === '' || texts[place]!.includes(wanted))
      );
    },
  });
  const everyRow: Matches = { places: null, folders: null };
  let last: Found & { marks?: Uint8Array } = found(
    '',
    everyRow,
    new Uint8Array(0),
    new Int32Array(0),
  );
  // Recent texts and their matches, oldest first: a letter taken back finds its result here.
  const recent = new Map<string, Matches>();
  return (query: string, marks: Uint8Array): Found => {
    const wanted = searchWanted(query);
    if (wanted === last.wanted && marks === last.marks) return last;
    // Places are written to arrays of numbers, which cost far less than arrays of rows.
    let listed: Int32Array;
    let count = 0;
    let matches = wanted === '' ? everyRow : recent.get(wanted);
    if (matches) {
      // Matches already known, or every row: only the scope picks.
      const { places } = matches;
      listed = new Int32Array(places ? places.length : rows.length);
      for (let at = 0; at < listed.length; at++) {
        const place = places ? places[at]! : at;
        if (marks[place]) listed[count++] = place;
      }
    } else {
      let from: Int32Array | null = null;
      for (const [earlier, known] of recent)
        if ((!from || known.places!.length < from.length) && wanted.includes(earlier))
          from = known.places;
      // Every match of a query is a match of any text it contains: the
      // narrowing only saves looking at the rest.
      if (from && from.length > texts.length / 4) from = null;
      const places = new Int32Array(from ? from.length : texts.length);
      const folders = new Uint8Array(rowFolders.length);
      listed = new Int32Array(places.length);
      let found = 0;
      if (from) {
        // Indexed loops over arrays of numbers: what every engine runs fastest.
        for (let at = 0; at < from.length; at++) {
          const place = from[at]!;
          if (texts[place]!.includes(wanted)) places[found++] = place;
        }
      } else found = placesContaining(laidOut, wanted, places);
      for (let at = 0; at < found; at++) {
        const place = places[at]!;
        folders[folderAt[place]!] = 1;
        if (marks[place]) listed[count++] = place;
      }
      matches = { places: places.subarray(0, found), folders };
    }
    listed = listed.subarray(0, count);
    if (wanted !== '') {
      recent.delete(wanted);
      recent.set(wanted, matches);
      if (recent.size > RECENT) recent.delete(recent.keys().next().value!);
    }
    last = { ...found(wanted, matches, marks, listed), marks };
    return last;
  };
}

/** How many of the items that could not be read a search finds. */
export const unreadableFound = (index: PasswordIndex, query: string): number =>
  filterItems(index.unreadable, query).length;

/** The rows of the passwords screen and how many items could not be read. */
export function passwordRows(
  data: PasswordsData,
  { query = '', ...scope }: PasswordRowOptions = {},
): { rows: PasswordRow[]; unreadable: number } {
  const index = passwordIndex(data);
  return {
    rows: filterItems(scopedRows(index, scope), query),
    unreadable: unreadableFound(index, query),
  };
}

/** The rows the password health check looks at: every login outside fill-only folders. */
export function healthRows(data: PasswordsData): PasswordRow[] {
  const fillOnly = new Set(
    data.folders.filter((folder) => folder.access === 'fill').map((folder) => folder.id),
  );
  return passwordRows(data).rows.filter((row) => !fillOnly.has(row.folderId));
}

export type PasswordsClient = Awaited<ReturnType<typeof openPasswords>>;
