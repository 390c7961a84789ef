// @vitest-environment happy-dom
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppContext, idleAppContext, type AppContextValue } from '../pageKit/AppContext';
import type { Session } from '../core/account';
import { ApiError, type CookieClient } from '../core/api';
import { normaliseItem, type ItemValueV2 } from '../core/items';
import type { DecryptedFolder, DecryptedItem, DecryptedVault, VaultClient } from '../core/vault';
import { IMPORT_INTO_KEY } from '../passwords/usePasswordsScreen';
import {
  button,
  field,
  mount,
  pageText,
  problemOf,
  queryButton,
  type,
  unmountAll,
} from '../ui/testing';
import { ImportScreenWith } from './ImportScreen';
import type { ImportedEntry, ImportRequest, ImportResult } from './protocol';
import type { ImportWorkerLike } from './runImportWorker';
import type { saveImported } from './save/saveImported';
import { importErrorTexts } from './texts';

/** A worker that answers only when the test says so. */
class FakeWorker extends EventTarget implements ImportWorkerLike {
  posted: ImportRequest[] = [];
  terminated = false;
  postMessage(message: unknown) {
    this.posted.push(message as ImportRequest);
  }
  terminate() {
    this.terminated = true;
  }
  answer(data: unknown) {
    this.dispatchEvent(new MessageEvent('message', { data }));
  }
  fail() {
    this.dispatchEvent(new Event('error', { cancelable: true }));
  }
}

const key = new Uint8Array(32);
const vault = (id: string, name: string, extra: Partial<DecryptedVault> = {}): DecryptedVault => ({
  id,
  kind: 'personal',
  role: 'owner',
  keyVersion: 1,
  name,
  key,
  ...extra,
});
const folder = (
  id: string,
  name: string,
  extra: Partial<DecryptedFolder> = {},
): DecryptedFolder => ({
  id,
  vaultId: 'pw',
  name,
  kind: 'list',
  key,
  keyVersion: 1,
  access: 'write',
  via: 'vault',
  parentId: null,
  ...extra,
});
const loginValue = (title: string, username: string, uri: string) =>
  normaliseItem({
    v: 2,
    type: 'login',
    title,
    fields: { username, password: 'hunter2' },
    uris: [{ uri, match: 'domain' }],
  }) as ItemValueV2;
const entry = (
  title: string,
  username: string,
  uri: string,
  path: string[] = [],
): ImportedEntry => ({
  path,
  value: loginValue(title, username, uri),
});
const result = (items: ImportedEntry[], extra: Partial<ImportResult> = {}): ImportResult => ({
  format: 'csv:chrome',
  items,
  skipped: [],
  warnings: [],
  ...extra,
});

interface World {
  vaults: DecryptedVault[];
  folders: DecryptedFolder[];
  items: DecryptedItem[];
}

const world = (): World => ({
  vaults: [
    vault('team', 'Team', { kind: 'shared', role: 'member' }),
    vault('pw', 'Passwords'),
    vault('old', 'Old', { role: 'inherited' }),
  ],
  folders: [
    folder('top', 'Passwords'),
    folder('work', 'Work'),
    folder('mail', 'Mail', { parentId: 'work' }),
    folder('docs', 'Documents', { kind: 'folder' }),
    folder('ro', 'Handed down', { access: 'read' }),
    folder('team-list', 'Team list', { vaultId: 'team' }),
  ],
  items: [
    {
      id: 'bank-1',
      folderId: 'top',
      version: 1,
      value: loginValue('Bank', 'Ann', 'https://www.bank.example/login'),
    },
  ],
});

function fakeClient(data: World) {
  return {
    get vaults() {
      return data.vaults;
    },
    get folders() {
      return data.folders;
    },
    items: () => data.items,
    locks: { openIds: () => new Set(['pw', 'team']), touch: vi.fn() },
    sync: vi.fn(async () => ({})),
  };
}

let workers: FakeWorker[];
const lastWorker = () => workers[workers.length - 1]!;

async function screen(
  data = world(),
  { save, passwords }: { save?: typeof saveImported; passwords?: () => Promise<unknown> } = {},
) {
  const client = fakeClient(data);
  const context: AppContextValue = {
    ...idleAppContext({} as CookieClient),
    session: { me: { email: 'ann@example.com' } } as unknown as Session,
    passwords: (passwords ?? (() => Promise.resolve(client))) as () => Promise<VaultClient>,
  };
  workers = [];
  const makeWorker = () => {
    const worker = new FakeWorker();
    workers.push(worker);
    return worker;
  };
  const root = await mount(
    <AppContext.Provider value={context}>
      <ImportScreenWith makeWorker={makeWorker} {...(save ? { save } : {})} />
    </AppContext.Provider>,
  );
  await settle();
  return { root, client, data };
}

/** Lets promises and due timers run. */
const settle = (ms = 0) =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });

async function choose(input: HTMLInputElement, files: File[]) {
  Object.defineProperty(input, 'files', { value: files, configurable: true });
  await act(() => {
    input.dispatchEvent(new Event('change', { bubbles: true }));
  });
  await settle();
}

const exportFile = (name = 'export.csv') => new File(['title,url\n'], name);
const passFile = (path: string) => {
  const file = new File(['gpg'], path.split('/').pop()!);
  Object.defineProperty(file, 'webkitRelativePath', { value: path });
  return file;
};

const chooseExport = async (root: HTMLElement, name?: string) =>
  choose(field(root, 'Choose an export file'), [exportFile(name)]);

async function answer(data: unknown) {
  await act(() => lastWorker().answer(data));
  await settle();
}

beforeEach(() => {
  vi.useFakeTimers();
  sessionStorage.clear();
});
afterEach(async () => {
  await unmountAll();
  vi.useRealTimers();
});

describe('opening an export', () => {
  it('gives up after 180 seconds, stops the worker and ignores a late answer', async () => {
    const { root } = await screen();
    await chooseExport(root);
    expect(lastWorker().posted[0]).toMatchObject({ name: 'export.csv' });
    expect(pageText(root)).toContain('Opening…');
    await settle(179_999);
    expect(lastWorker().terminated).toBe(false);
    expect(problemOf(root)).toBeNull();
    await settle(1);
    expect(lastWorker().terminated).toBe(true);
    expect(problemOf(root)).toBe(importErrorTexts.timeout);
    await answer({ ok: true, result: result([entry('Mail', 'ann', 'mail.example')]) });
    expect(pageText(root)).not.toContain('What will be imported');
    expect(field(root, 'Choose an export file').disabled).toBe(false);
  });

  it('reads a worker that fails outside its own handling as a damaged file', async () => {
    const { root } = await screen();
    await chooseExport(root);
    await act(() => lastWorker().fail());
    await settle();
    expect(problemOf(root)).toBe(importErrorTexts.bad_file);
    expect(lastWorker().terminated).toBe(true);
    // The file is forgotten: back to the choice.
    expect(field(root, 'Choose an export file').disabled).toBe(false);
  });

  it('asks for the password, keeps the file, and sends the key file of a KeePass database', async () => {
    const { root } = await screen();
    const database = exportFile('Vault.KDBX');
    await choose(field(root, 'Choose an export file'), [database]);
    // The chosen file itself goes to the worker, which reads it; the page keeps it for the retry.
    expect(lastWorker().posted[0]).toEqual({ id: 1, name: 'Vault.KDBX', file: database });
    await answer({ ok: false, code: 'needs_password' });
    expect(problemOf(root)).toBe(importErrorTexts.needs_password);
    expect(pageText(root)).toContain('Vault.KDBX');
    const password = field(root, 'Export password');
    expect(password.type).toBe('password');
    expect(password.autocomplete).toBe('new-password');
    expect(password.getAttribute('data-1p-ignore')).toBe('true');
    await type(password, 'wrong');
    await choose(field(root, 'Key file (only if the database uses one)'), [
      new File(['key'], 'db.keyx'),
    ]);
    expect(pageText(root)).toContain('Key file chosen.');
    await act(() => button(root, 'Open').click());
    await settle();
    // The retry goes to the worker that read the file first.
    expect(workers).toHaveLength(1);
    expect(lastWorker().posted.at(-1)).toMatchObject({ name: 'Vault.KDBX', password: 'wrong' });
    expect(lastWorker().posted.at(-1)!.file).toBe(database);
    expect([...lastWorker().posted.at(-1)!.keyFile!]).toEqual([...new TextEncoder().encode('key')]);
    await answer({ ok: false, code: 'wrong_password' });
    expect(problemOf(root)).toBe(importErrorTexts.wrong_password);
    await type(field(root, 'Export password'), 'right');
    await act(() => button(root, 'Open').click());
    await settle();
    await answer({ ok: true, result: result([entry('Mail', 'ann', 'mail.example')]) });
    expect(pageText(root)).toContain('What will be imported');
    // The secrets went with the successful open: the next protected file starts empty.
    await act(() => button(root, 'Cancel').click());
    await chooseExport(root, 'other.kdbx');
    await answer({ ok: false, code: 'needs_password' });
    expect(field(root, 'Export password').value).toBe('');
    expect(pageText(root)).not.toContain('Key file chosen.');
  });

  it('drops an unreadable file with its text, unknown codes as a damaged file', async () => {
    const { root } = await screen();
    for (const [code, text] of [
      ['unknown_format', importErrorTexts.unknown_format],
      ['something_new', importErrorTexts.bad_file],
    ] as const) {
      await chooseExport(root);
      await answer({ ok: false, code });
      expect(problemOf(root)).toBe(text);
      expect(queryButton(root, 'Open')).toBeUndefined();
    }
  });

  it('waits for the passwords client, and says why it could not open', async () => {
    const { root } = await screen(world(), {
      passwords: () => Promise.reject(new ApiError(401, 'locked')),
    });
    expect(field(root, 'Choose an export file').disabled).toBe(true);
    expect(field(root, 'Or choose a pass folder (password-store)').disabled).toBe(true);
    expect(problemOf(root)).not.toBeNull();
  });
});

describe('a pass folder', () => {
  it('needs .gpg files outside dot-folders', async () => {
    const { root } = await screen();
    const folderInput = field(root, 'Or choose a pass folder (password-store)');
    expect(folderInput.accept).toBe('inode/directory');
    await choose(folderInput, [passFile('store/.git/HEAD.gpg'), passFile('store/.gpg-id')]);
    expect(problemOf(root)).toBe(
      'That folder has no .gpg files in it. Pick your password store folder (usually ~/.password-store).',
    );
  });

  it('Cancel while opening returns to the choice at once; the late answer changes nothing', async () => {
    const { root } = await screen();
    await choose(field(root, 'Or choose a pass folder (password-store)'), [
      passFile('store/mail.gpg'),
      passFile('store/work/wiki.gpg'),
    ]);
    expect(pageText(root)).toContain('A pass store with 2 entries.');
    expect(button(root, 'Open').disabled).toBe(true);
    await choose(field(root, 'Your GPG private key (an armored .asc file)'), [
      new File(['-----BEGIN PGP PRIVATE KEY BLOCK-----'], 'key.asc'),
    ]);
    expect(pageText(root)).toContain('Key chosen.');
    await type(field(root, 'Passphrase for the GPG key'), 'secret words');
    await act(() => button(root, 'Open').click());
    await settle();
    const request = lastWorker().posted[0]!;
    expect(request).toMatchObject({
      format: 'pass',
      privateKey: '-----BEGIN PGP PRIVATE KEY BLOCK-----',
      passphrase: 'secret words',
    });
    expect(request.files!.map((file) => file.path)).toEqual(['mail.gpg', 'work/wiki.gpg']);
    expect(button(root, 'Opening…').disabled).toBe(true);
    await act(() => button(root, 'Cancel').click());
    expect(field(root, 'Choose an export file').disabled).toBe(false);
    expect(field(root, 'Or choose a pass folder (password-store)').disabled).toBe(false);
    await answer({ ok: true, result: result([entry('Mail', 'ann', 'mail.example')]) });
    expect(pageText(root)).not.toContain('What will be imported');
    expect(pageText(root)).not.toContain('Opening…');
  });

  it('keeps the store and its form when the key is not the right one', async () => {
    const { root } = await screen();
    await choose(field(root, 'Or choose a pass folder (password-store)'), [
      passFile('store/mail.gpg'),
    ]);
    await choose(field(root, 'Your GPG private key (an armored .asc file)'), [
      new File(['k'], 'key.asc'),
    ]);
    await act(() => button(root, 'Open').click());
    await settle();
    await answer({ ok: false, code: 'no_key' });
    expect(problemOf(root)).toBe(importErrorTexts.no_key);
    expect(pageText(root)).toContain('A pass store with 1 entries.');
  });
});

async function preview(items: ImportedEntry[], extra: Partial<ImportResult> = {}, data = world()) {
  const opened = await screen(data, { save: savedInto(data) });
  await chooseExport(opened.root);
  await answer({ ok: true, result: result(items, extra) });
  return opened;
}

/** Writes like the service would, into the world the fake client reads. */
let saves: Parameters<typeof saveImported>[1][];
function savedInto(data: World, failAt = Infinity): typeof saveImported {
  saves = [];
  return async (_http, options) => {
    saves.push(options);
    const names = new Set(options.folders.map((one) => one.name));
    const made = new Set<string>();
    let saved = 0;
    for (const item of options.items) {
      if (saved === failAt) {
        throw Object.assign(new ApiError(507, 'quota_exceeded'), { saved });
      }
      if (!options.target && !names.has(item.folderName)) made.add(item.folderName);
      data.items.push({
        id: `new-${data.items.length}`,
        folderId: 'top',
        version: 0,
        value: item.value,
      });
      saved++;
      options.onProgress?.(saved, options.items.length);
    }
    return { saved, folders: made.size };
  };
}

describe('the preview', () => {
  it('marks entries already in the vault or earlier in the file as duplicates', async () => {
    const { root } = await preview([
      entry('Bank again', 'ann', 'https://bank.example/other', ['Money']),
      entry('Shop', 'bob', 'shop.example', ['Money', 'Shops']),
      entry('Shop copy', 'BOB', 'https://m.shop.example/cart'),
      entry('Wiki', 'ann', 'wiki.example'),
    ]);
    const text = pageText(root);
    expect(text).toContain('4 items: 4 logins.');
    expect(text).toContain('Folders: Money, Money/Shops.');
    expect(text).toContain(
      'Leave out 2 duplicates (the same site and username as an item you already have, or one earlier in the file)',
    );
    expect(button(root, 'Import 2 items').disabled).toBe(false);
    const box = root.querySelector<HTMLInputElement>('input[type="checkbox"]')!;
    expect(box.checked).toBe(true);
    await act(() => box.click());
    await act(() => button(root, 'Import 4 items').click());
    await settle();
    expect([...saves[0]!.items].map((item) => item.value.title)).toEqual([
      'Bank again',
      'Shop',
      'Shop copy',
      'Wiki',
    ]);
    expect(pageText(root)).toContain('Imported 4 items into Passwords, in 3 new folders.');
  });

  it('names warnings without a list of entries that cannot be imported when none were skipped', async () => {
    const { root } = await preview([entry('Wiki', 'ann', 'wiki.example')], {
      warnings: [{ title: 'Passport', reason: 'attachment_not_imported' }],
    });
    expect(root.querySelector('details')).toBeNull();
    expect(pageText(root)).not.toContain('cannot be imported');
    expect([...root.querySelectorAll('.import-warnings li')].map(pageText)).toEqual([
      'Passport: its attached files were not imported (attach them again here)',
    ]);
  });

  it('lists skipped entries and warnings, and offers only vaults and lists it may write to', async () => {
    const { root } = await preview([entry('Wiki', 'ann', 'wiki.example')], {
      skipped: [
        { title: '', reason: 'deleted' },
        { title: 'Scanner', reason: 'unsupported_type' },
        { title: 'Scans', reason: 'too_large' },
      ],
      warnings: [{ title: 'Passport', reason: 'attachment_not_imported' }],
    });
    const notes = root.querySelector('details')!;
    expect(pageText(notes.querySelector('summary')!)).toBe('3 entries cannot be imported');
    expect(notes.open).toBe(false);
    expect([...notes.querySelectorAll('li')].map(pageText)).toEqual([
      "(untitled): in the other manager's bin",
      'Scanner: a kind of item Tessalock does not have yet',
      'Scans: larger than an item can be (1 MB), so Tessalock cannot save it',
      'Passport: its attached files were not imported (attach them again here)',
    ]);
    const vaults = field(root, 'Import into') as unknown as HTMLSelectElement;
    expect([...vaults.options].map((option) => option.text)).toEqual([
      'Team (shared)',
      'Passwords',
    ]);
    expect(vaults.value).toBe('pw');
    const lists = field(root, 'Into this list') as unknown as HTMLSelectElement;
    expect([...lists.options].map((option) => option.text)).toEqual([
      'The folders in the file (new ones are made)',
      'Passwords',
      'Work',
      'Work › Mail',
    ]);
    await act(() => {
      vaults.value = 'team';
      vaults.dispatchEvent(new Event('change', { bubbles: true }));
    });
    const teamLists = field(root, 'Into this list') as unknown as HTMLSelectElement;
    expect([...teamLists.options].map((option) => option.text)).toEqual([
      'The folders in the file (new ones are made)',
      'Team list',
    ]);
  });

  it('goes into the list the passwords screen showed, when that list can take it', async () => {
    for (const [remembered, vaultId, listId] of [
      ['mail', 'pw', 'mail'],
      ['team-list', 'team', 'team-list'],
      ['docs', 'pw', ''],
      ['ro', 'pw', ''],
      ['gone', 'pw', ''],
    ]) {
      sessionStorage.setItem(IMPORT_INTO_KEY, remembered!);
      const { root } = await preview([entry('Wiki', 'ann', 'wiki.example')]);
      expect((field(root, 'Import into') as unknown as HTMLSelectElement).value).toBe(vaultId);
      expect((field(root, 'Into this list') as unknown as HTMLSelectElement).value).toBe(listId);
      await unmountAll();
    }
  });
});

describe('importing', () => {
  it('puts entries without folders into "Imported" and cuts long folder names to 120', async () => {
    const long = Array.from({ length: 30 }, (_, i) => `Folder ${i}`);
    const { root } = await preview([
      entry('Wiki', 'ann', 'wiki.example'),
      entry('Deep', 'ann', 'deep.example', long),
      entry('Work mail', 'ann', 'mail.example', ['Work']),
    ]);
    await act(() => button(root, 'Import 3 items').click());
    await settle();
    const names = [...saves[0]!.items].map((item) => item.folderName);
    expect(names[0]).toBe('Imported');
    expect(names[1]).toBe(long.join(' / ').slice(0, 120));
    expect(names[2]).toBe('Work');
    expect(saves[0]!.target).toBeNull();
    expect(saves[0]!.folders.map((one) => one.id)).toEqual(['top', 'work', 'mail']);
    const text = pageText(root);
    expect(text).toContain('Imported 3 items into Passwords, in 2 new folders.');
    expect(text).toContain(
      'Delete the export file now: it holds your passwords unencrypted, or protected only by its own password.',
    );
    await act(() => button(root, 'Import another').click());
    expect(field(root, 'Choose an export file').disabled).toBe(false);
  });

  it('writes into the chosen list, with no new folders, and says how many duplicates were left out', async () => {
    const { root } = await preview([
      entry('Bank again', 'ann', 'bank.example', ['Money']),
      entry('Wiki', 'ann', 'wiki.example', ['Money']),
    ]);
    const lists = field(root, 'Into this list') as unknown as HTMLSelectElement;
    await act(() => {
      lists.value = 'work';
      lists.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await act(() => button(root, 'Import 1 item').click());
    await settle();
    expect(saves[0]!.target?.id).toBe('work');
    expect(pageText(root)).toContain('Imported 1 item into Passwords. 1 duplicate was left out.');
  });

  it('after a failure at 40 of 100 says so, and the saved ones show as duplicates', async () => {
    const data = world();
    data.items = [];
    const opened = await screen(data, { save: savedInto(data, 40) });
    await chooseExport(opened.root);
    const entries = Array.from({ length: 100 }, (_, i) =>
      entry(`Site ${i}`, 'ann', `site${i}.example`),
    );
    await answer({ ok: true, result: result(entries) });
    const { root, client } = opened;
    await act(() => button(root, 'Import 100 items').click());
    await settle();
    expect(problemOf(root)).toBe(
      '40 of 100 were saved before this went wrong: Your storage is full. Importing the same file again marks the saved ones as duplicates.',
    );
    expect(client.sync).toHaveBeenCalled();
    expect(pageText(root)).toContain('Leave out 40 duplicates');
    expect(button(root, 'Import 60 items').disabled).toBe(false);
  });

  it('keeps the open vaults awake every 15 seconds while a preview is open, and once after', async () => {
    const { root, client } = await preview([entry('Wiki', 'ann', 'wiki.example')]);
    const touched = () => client.locks.touch.mock.calls.length;
    expect(touched()).toBe(2);
    await settle(15_000);
    expect(touched()).toBe(4);
    await act(() => button(root, 'Cancel').click());
    await settle(0);
    expect(touched()).toBe(6);
    await settle(30_000);
    expect(touched()).toBe(6);
  });
});
