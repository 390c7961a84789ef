// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppContext, idleAppContext, type AppContextValue } from '../../pageKit/AppContext';
import type { Session } from '../../core/account';
import { blankItem } from '../../core/items';
import * as operations from '../../core/operations';
import type { SavedItem } from '../../core/operations';
import type { VaultClient } from '../../core/vault';
import {
  button,
  click,
  field,
  mount,
  pageText,
  queryButton,
  unmountAll,
  until,
  type,
} from '../../ui/testing';
import { dragAndDrop } from '../navigation/dragTesting';
import { itemsMime } from '../navigation/dropRules';
import type { DocumentHost, PageFolder, PageVault, PanelHost, VaultPageSeams } from './seams';
import { VaultPage } from './VaultPage';

vi.mock('../../core/operations', async (original) => ({
  ...(await original<typeof import('../../core/operations')>()),
  ensurePersonalVault: vi.fn(),
  listFolders: vi.fn(),
  listItems: vi.fn(),
  createFolder: vi.fn(),
  deleteFolder: vi.fn(),
  moveItemWithFiles: vi.fn(),
  setDestroyAfter: vi.fn(),
  reloadVault: vi.fn(),
  downloadFile: vi.fn(async () => new Uint8Array([1, 2, 3])),
}));
const ops = vi.mocked(operations);

const vault = (name: string, over: Partial<PageVault> = {}): PageVault => ({
  id: name.toLowerCase(),
  kind: 'personal',
  role: 'owner',
  keyVersion: 1,
  key: new Uint8Array(32),
  name,
  readOnly: false,
  ...over,
});
const folder = (id: string, over: Partial<PageFolder> = {}): PageFolder => ({
  id,
  vaultId: 'home',
  name: id,
  kind: 'list',
  key: new Uint8Array(32),
  keyVersion: 1,
  readOnly: false,
  parentId: null,
  ...over,
});
const item = (id: string, type = 'login', title = id): SavedItem => ({
  id,
  version: 1,
  value: { ...blankItem(type), title } as SavedItem['value'],
});

/** A passwords client whose units are open unless listed as closed. */
function fakeClient(closed: string[] = [], keys: Record<string, Uint8Array> = {}) {
  const units = ['home', 'work', 'shared', 'safe', 'attic'].map((id) => ({
    id,
    closed: closed.includes(id),
  }));
  return {
    units,
    locks: { touch: vi.fn() },
    vaultKey: vi.fn((id: string): Uint8Array | undefined => keys[id]),
    openUnit: vi.fn(async (id: string) => {
      keys[id] = new Uint8Array(32).fill(9);
      units.find((one) => one.id === id)!.closed = false;
      return { ok: true };
    }),
    sync: vi.fn(async () => {}),
    loadPrefs: vi.fn(async () => ({ v: 1, units: {}, art: {} })),
    closeUnit: vi.fn(
      async (id: string) => void (units.find((one) => one.id === id)!.closed = true),
    ),
  };
}

let app: AppContextValue;
let client: ReturnType<typeof fakeClient>;

beforeEach(() => {
  ops.ensurePersonalVault.mockResolvedValue([vault('Home'), vault('Work')]);
  ops.listFolders.mockResolvedValue([folder('Logins')]);
  ops.listItems.mockResolvedValue({ access: 'write', items: [] });
  history.replaceState({}, '', '/vault');
});
afterEach(async () => {
  await unmountAll();
  vi.clearAllMocks();
});

async function page(
  seams: VaultPageSeams = {},
  closed: string[] = [],
  keys: Record<string, Uint8Array> = {},
) {
  client = fakeClient(closed, keys);
  app = {
    ...idleAppContext(),
    passwords: async () => client as unknown as VaultClient,
    session: { me: { email: 'me@example.com', role: 'user' } } as unknown as Session,
  };
  const root = await mount(
    <AppContext.Provider value={app}>
      <VaultPage seams={seams} />
    </AppContext.Provider>,
  );
  await until(
    () => !!root.querySelector('.vault-home, .vault-view'),
    `the first load: ${pageText(root)}`,
  );
  return { root, rerender: () => rerender(root, seams) };
}

async function rerender(root: HTMLElement, seams: VaultPageSeams) {
  const { render } = await import('preact');
  const { act } = await import('preact/test-utils');
  await act(() =>
    render(
      <AppContext.Provider value={app}>
        <VaultPage seams={seams} />
      </AppContext.Provider>,
      root,
    ),
  );
}

async function openVault(root: HTMLElement, name = 'Home') {
  await click(button(root, name));
  await until(() => !!root.querySelector(`[aria-label="${name} menu"]`), `${name} open`);
}

async function openFolder(root: HTMLElement, name: string) {
  await click(button(root, name));
  await until(() => !!root.querySelector('[aria-current="location"]')?.textContent?.includes(name));
}

describe('VaultPage controller', () => {
  it('opens the vault, list and item an address names, then shows the address as /vault', async () => {
    ops.listItems.mockResolvedValue({ access: 'write', items: [item('i1', 'login', 'Bank')] });
    history.replaceState({}, '', '/vault?vault=home&folder=Logins&item=i1');
    const { root } = await page();
    await until(() => pageText(root).includes('Bank'));
    expect(root.querySelector('.item-row-button')?.getAttribute('aria-pressed')).toBe('true');
    expect(location.pathname + location.search).toBe('/vault');
  });

  it('opens nothing for an address naming a closed unit, and still shows /vault', async () => {
    history.replaceState({}, '', '/vault?vault=work&folder=Logins');
    const { root } = await page({}, ['work']);
    expect(pageText(root)).toContain('Search vaults');
    expect(ops.listFolders).not.toHaveBeenCalled();
    expect(location.pathname + location.search).toBe('/vault');
    expect(root.querySelector('[aria-label="Open Work"]')).not.toBeNull();
  });

  it('goes home when a lock elsewhere closes the open vault, and marks the others closed', async () => {
    const { root, rerender } = await page();
    await openVault(root);
    client.units.forEach((unit) => (unit.closed = unit.id !== 'shared'));
    app = { ...app, lockTick: app.lockTick + 1 };
    await rerender();
    await until(() => pageText(root).includes('Search vaults'));
    expect(root.querySelector('[aria-label="Open Home"]')).not.toBeNull();
    expect(root.querySelector('[aria-label="Open Work"]')).not.toBeNull();
  });

  it("touches the open unit's lock on every action", async () => {
    const { root } = await page();
    await openVault(root);
    client.locks.touch.mockClear();
    await openFolder(root, 'Logins');
    expect(client.locks.touch).toHaveBeenCalledWith('home');
  });

  it('shows the notices in their order', async () => {
    ops.ensurePersonalVault.mockResolvedValue([
      vault('Home', { destroyPendingAt: '2030-01-02T03:04:00Z' }),
    ]);
    const { root } = await page({ kitNotice: () => <p class="notice">No kit</p> });
    await openVault(root);
    const notices = [...root.querySelectorAll('.vault-notices .notice')].map(
      (one) => one.textContent,
    );
    expect(notices).toEqual([
      expect.stringMatching(/^This vault is destroyed at .*Cancel the self-destruct$/),
      'No kit',
    ]);
    ops.setDestroyAfter.mockImplementation(async (_http, v) => ({ ...v, destroyPendingAt: null }));
    await click(button(root, 'Cancel the self-destruct'));
    await until(() => !pageText(root).includes('This vault is destroyed'));
    expect(ops.setDestroyAfter.mock.calls[0]![2]).toBeNull();
  });

  it('asks about the emergency kit once while loading; a failed question stops the page', async () => {
    const kitCheck = vi.fn(async (_context: unknown) => true);
    const { root } = await page({ kitCheck });
    await openVault(root);
    expect(kitCheck).toHaveBeenCalledTimes(1);
    expect(kitCheck.mock.calls[0]![0]).toMatchObject({ http: app.http, session: app.session });

    await unmountAll();
    const failed = await mount(
      <AppContext.Provider value={app}>
        <VaultPage seams={{ kitCheck: async () => Promise.reject(new Error('down')) }} />
      </AppContext.Provider>,
    );
    await until(() => !!failed.querySelector('[role="alert"]'), 'the load problem');
    expect(failed.querySelector('.vault-home, .vault-view')).toBeNull();
  });

  it('shows inherited vaults read-only, with their notice and no changes offered', async () => {
    const inherited = vault('Old', { readOnly: true, role: 'inherited' });
    const { root } = await page({
      inherited: {
        load: async () => [{ ownerId: 'p1', ownerEmail: 'mum@example.com', vaults: [inherited] }],
      },
    });
    const tile = root.querySelector<HTMLElement>(
      '[aria-label="Old, inherited from mum@example.com"]',
    )!;
    expect(tile.textContent).toContain('read-only');
    await click(tile);
    await until(() => pageText(root).includes('Inherited from mum@example.com.'));
    expect(queryButton(root, 'New list or folder')).toBeUndefined();
    await openFolder(root, 'Logins');
    expect(queryButton(root, 'Add item')).toBeUndefined();
    expect(queryButton(root, 'Rename')).toBeUndefined();
  });

  it('copies an item out of an inherited vault into a list of the own vault, and exports it', async () => {
    const old = vault('Old', { readOnly: true, role: 'inherited', ownerEmail: 'mum@example.com' });
    ops.listFolders.mockImplementation(async (_http, of) =>
      of.id === 'old'
        ? [folder('Logins', { vaultId: 'old', readOnly: true })]
        : [folder('Mine'), folder('Papers', { kind: 'folder' })],
    );
    ops.listItems.mockResolvedValue({ access: 'read', items: [item('i1', 'login', 'Bank')] });
    const copyItemInto = vi.fn(
      async (_context: unknown, copied: SavedItem, _from: PageFolder, _to: PageFolder) => copied,
    );
    const exported = vi.fn(async (_context: unknown, _vault: PageVault) => 'saved');
    const { root } = await page({
      inherited: {
        load: async () => [{ ownerId: 'p1', ownerEmail: 'mum@example.com', vaults: [old] }],
        copyItemInto,
      },
      adminPanels: { export: exported },
    });
    await click(
      root.querySelector<HTMLElement>('[aria-label="Old, inherited from mum@example.com"]')!,
    );
    await until(() => !!root.querySelector('[aria-label="Old menu"]'), 'Old open');
    await openFolder(root, 'Logins');
    await click(root.querySelector<HTMLElement>('.item-row-button')!);
    await until(() => !!queryButton(root, 'Copy to my vault'), pageText(root));
    await click(button(root, 'Copy to my vault'));
    await until(() => !!root.querySelector('[aria-label="Copy into"]'), pageText(root));
    const into = root.querySelector<HTMLSelectElement>('#copy-into')!;
    expect([...into.options].map((option) => option.text)).toEqual(['Mine']);
    await click(button(root, 'Copy'));
    await until(() => pageText(root).includes('Copied to “Mine” in Home.'), pageText(root));
    const [, copied, from, to] = copyItemInto.mock.calls[0]!;
    expect([copied.id, from.id, to.id]).toEqual(['i1', 'Logins', 'Mine']);

    await click(root.querySelector<HTMLElement>('[aria-label="Old menu"]')!);
    expect(
      [...root.querySelectorAll('[role="menuitem"]')].map((entry) => entry.textContent),
    ).toEqual(['Export']);
    await click(button(root, 'Export'));
    await until(() => exported.mock.calls.length === 1);
    expect(exported.mock.calls[0]![1]).toMatchObject({ id: 'old', ownerEmail: 'mum@example.com' });
  });

  it('shows "Shared with me" with its count, hides it by the search and explains an empty one', async () => {
    const listed = vi.fn(async () => [] as PageFolder[]);
    listed.mockResolvedValueOnce([folder('S1', { sharedBy: 'ann@example.com' })]);
    const { root } = await page({ incoming: { listFolders: listed } });
    expect(queryButton(root, 'Shared with me (1)')).toBeDefined();
    await type(field(root, 'Search vaults'), 'home');
    expect(pageText(root)).not.toContain('Shared with me');
    await type(field(root, 'Search vaults'), 'SHARED');
    await click(button(root, 'Shared with me (1)'));
    await until(() => pageText(root).includes('Nothing has been shared with you yet.'));
  });

  it('keeps "Delete folder" disabled while the folder has sublists, and counts checklists', async () => {
    ops.listFolders.mockResolvedValue([folder('Logins'), folder('Sub', { parentId: 'Logins' })]);
    ops.listItems.mockResolvedValue({
      access: 'write',
      items: [item('a'), item('b', 'checklist', 'Moving house')],
    });
    const { root } = await page();
    await openVault(root);
    await openFolder(root, 'Logins');
    const remove = () => root.querySelector<HTMLButtonElement>('[aria-label="Delete folder"]')!;
    expect(remove().disabled).toBe(true);
    expect(remove().title).toBe('Delete or move its sublists first');
    // The checklist is not listed, but it goes with the folder.
    expect(pageText(root)).not.toContain('Moving house');
    expect(pageText(root)).not.toContain('Delete it and its');
  });

  it('deletes a folder with all its items and opens its parent', async () => {
    ops.listFolders.mockResolvedValue([folder('Logins'), folder('Sub', { parentId: 'Logins' })]);
    ops.listItems.mockResolvedValue({
      access: 'write',
      items: [item('a'), item('b', 'checklist', 'Moving house')],
    });
    const { root } = await page();
    await openVault(root);
    await openFolder(root, 'Logins');
    await openFolder(root, 'Sub');
    await click(root.querySelector<HTMLButtonElement>('[aria-label="Delete folder"]')!);
    await click(button(root, 'Delete it and its 2 items'));
    await until(() => ops.deleteFolder.mock.calls.length === 1);
    await until(() => root.querySelector('[aria-current="location"]')?.textContent === 'Logins');
  });

  it('moves dropped items with their files onto another list, and ignores other drops', async () => {
    ops.listFolders.mockResolvedValue([
      folder('Logins'),
      folder('Work', { parentId: 'Logins' }),
      folder('Papers', { parentId: 'Logins', kind: 'folder' }),
    ]);
    ops.listItems.mockResolvedValue({ access: 'write', items: [item('a'), item('b'), item('c')] });
    ops.moveItemWithFiles.mockImplementation(async (_http, _from, moved) => moved);
    const { root } = await page();
    await openVault(root);
    await openFolder(root, 'Logins');
    const tile = (name: string) =>
      [...root.querySelectorAll<HTMLElement>('.folder-tile')].find((one) => one.title === name)!;
    const here = root.querySelector<HTMLElement>('[aria-current="location"]')!;
    await dragAndDrop(here, { [itemsMime]: '["a"]' });
    expect((await dragAndDrop(tile('Papers'), { [itemsMime]: '["a"]' })).accepted).toBe(false);
    expect(ops.moveItemWithFiles).not.toHaveBeenCalled();

    await dragAndDrop(tile('Work'), { [itemsMime]: '["a","gone","c"]' });
    await until(() => pageText(root).includes('Moved 2 items to Work.'));
    expect(ops.moveItemWithFiles.mock.calls.map((call) => [call[2].id, call[3].name])).toEqual([
      ['a', 'Work'],
      ['c', 'Work'],
    ]);
    const rows = [...root.querySelectorAll('.item-row-title')].map((one) => one.textContent);
    expect(rows).toEqual(['b']);
    await dragAndDrop(tile('Work'), { [itemsMime]: '["b"]' });
    await until(() => pageText(root).includes('Moved 1 item to Work.'));
  });

  it('makes a sublist through the sharing feature and shows what it reports', async () => {
    ops.listFolders.mockResolvedValue([folder('Logins')]);
    const createSubfolder = vi.fn(async () => ({
      folder: folder('Kids', { parentId: 'Logins' }),
      skipped: ['bob@example.com', 'eve@example.com'],
      viaGroup: true,
    }));
    const { root } = await page({ sharing: { createSubfolder } });
    await openVault(root);
    await openFolder(root, 'Logins');
    await click(button(root, 'New list or folder'));
    expect((field(root, 'Inside') as unknown as HTMLSelectElement).value).toBe('Logins');
    await type(field(root, 'New list name'), 'Kids');
    await click(button(root, 'Add'));
    await until(() => root.querySelector('[aria-current="location"]')?.textContent === 'Kids');
    expect(createSubfolder.mock.calls[0]!.slice(2)).toEqual([
      expect.objectContaining({ id: 'Logins' }),
      'Kids',
      'list',
    ]);
    expect(pageText(root)).toContain(
      'The sublist was made, but people who see “Logins” through a group cannot see it yet. Share it with the group too.',
    );
    expect(pageText(root)).toContain(
      'Not shared with bob@example.com, eve@example.com: their key changed. Share it with them again after checking.',
    );
  });

  it('offers no kind in the passwords vault, and a sub folder from the context menu', async () => {
    ops.ensurePersonalVault.mockResolvedValue([vault('Home')]);
    ops.listFolders.mockResolvedValue([folder('Logins'), folder('Papers', { kind: 'folder' })]);
    const { root } = await page();
    await openVault(root);
    await click(button(root, 'New list or folder'));
    expect(pageText(root)).toContain('What is it?');
    await click(button(root, 'Cancel'));
    const papers = [...root.querySelectorAll<HTMLElement>('.folder-tile')].find(
      (one) => one.title === 'Papers',
    )!;
    const { act } = await import('preact/test-utils');
    await act(() => {
      papers.dispatchEvent(
        new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 5, clientY: 6 }),
      );
    });
    const menu = root.querySelector('[aria-label="Actions for Papers"]')!;
    await click(button(menu, 'Add sub folder'));
    expect((field(root, 'Inside') as unknown as HTMLSelectElement).value).toBe('Papers');
    expect(field(root, 'New folder name').placeholder).toBe('Folder name');
  });

  it('turns a private vault into a shared one and opens its members', async () => {
    const convert = vi.fn(async (_context: unknown, v: PageVault) => ({ ...v, kind: 'shared' }));
    const seams: VaultPageSeams = {
      sharing: { convert },
      adminPanels: { members: (host) => <p>Members of {host.vault.name}</p> },
    };
    const { root } = await page(seams);
    await openVault(root);
    await click(root.querySelector<HTMLElement>('[aria-label="Home menu"]')!);
    await click(button(root, 'Share this vault'));
    expect(pageText(root)).toContain(
      'This turns “Home” into a shared vault you can add people to. Everything in it stays as it is.',
    );
    await click(button(root, 'Make it shared'));
    await until(() => pageText(root).includes('Members of Home'));
    expect(convert).toHaveBeenCalledTimes(1);
    expect(client.sync).toHaveBeenCalledTimes(2);
  });

  it('takes re-keyed folders from the share panel and re-reads the open list', async () => {
    let host: PanelHost | undefined;
    const { root } = await page({
      sharing: {
        sharePanel: (open) => (given) => {
          host = given;
          return <p>Sharing {open.name}</p>;
        },
      },
    });
    await openVault(root);
    await openFolder(root, 'Logins');
    await click(button(root, 'Share'));
    await until(() => pageText(root).includes('Sharing Logins'));
    const reads = ops.listItems.mock.calls.length;
    const key = new Uint8Array(32).fill(9);
    const { act } = await import('preact/test-utils');
    await act(() => host!.foldersRekeyed([folder('Logins', { key, keyVersion: 2 })]));
    await until(() => host!.folders[0]!.keyVersion === 2);
    expect(host!.folders[0]!.key).toEqual(key);
    expect(host!.folder).toMatchObject({ id: 'Logins', keyVersion: 2 });
    await until(() => ops.listItems.mock.calls.length === reads + 1);
    expect(pageText(root)).toContain('Sharing Logins');
  });

  it('reopens a vault re-keyed by removing a member, with the password notice when it had one', async () => {
    ops.ensurePersonalVault.mockResolvedValue([
      vault('Club', { kind: 'shared', locked: true }),
      vault('Work'),
    ]);
    let host: PanelHost | undefined;
    const { root } = await page({
      adminPanels: {
        members: (given) => {
          host = given;
          return <p>Members of {given.vault.name}</p>;
        },
      },
    });
    const tile = [...root.querySelectorAll('button')].find((one) =>
      one.textContent?.startsWith('Club'),
    )!;
    await click(tile);
    await until(() => !!root.querySelector('[aria-label="Club menu"]'));
    await click(root.querySelector<HTMLElement>('[aria-label="Club menu"]')!);
    await click(button(root, 'Members'));
    await until(() => pageText(root).includes('Members of Club'));
    const { act } = await import('preact/test-utils');
    await act(() => host!.rekeyed(vault('Club', { kind: 'shared', keyVersion: 2, locked: false })));
    await until(() =>
      pageText(root).includes(
        'Removing someone replaces the vault key, so your vault password was removed. Set it again.',
      ),
    );
    await until(() => host!.vault.keyVersion === 2);
    expect(pageText(root)).toContain('Members of Club');
  });

  it('keeps "Share this vault" disabled while it is the only private vault', async () => {
    ops.ensurePersonalVault.mockResolvedValue([vault('Home'), vault('Passwords')]);
    const { root } = await page({ sharing: { convert: vi.fn() } });
    await openVault(root);
    await click(root.querySelector<HTMLElement>('[aria-label="Home menu"]')!);
    const share = button(root, 'Share this vault');
    expect(share.disabled).toBe(true);
    expect(share.title).toContain('Your only private vault stays private.');
  });

  it('plays media in the player and shows pictures in the viewer, editable only when writable', async () => {
    const withFiles = item('a', 'login', 'Trip');
    withFiles.value.attachments = [
      { fileId: 'f1', name: 'beach.png', type: 'image/png', size: 10 },
      { fileId: 'f2', name: 'clip.webm', type: 'video/webm', size: 10 },
    ];
    ops.listItems.mockResolvedValue({ access: 'write', items: [withFiles] });
    const { root } = await page();
    await openVault(root);
    await openFolder(root, 'Logins');
    await click(root.querySelector<HTMLElement>('.item-row-button')!);
    const card = (label: string) =>
      root.querySelector<HTMLElement>(`.item-attachments [aria-label="${label}"]`)!;
    await click(card('View beach.png'));
    await until(() => !!document.querySelector('[aria-label="Image viewer"]'));
    expect(queryButton(document.body, 'Edit photo')).toBeDefined();
    await click(button(document.body, 'Close'));
    await click(card('Play clip.webm'));
    await until(() => !!document.querySelector('[aria-label="Video player"]'));
  });

  it('shows the upload progress of a document folder', async () => {
    ops.listFolders.mockResolvedValue([folder('Papers', { kind: 'folder' })]);
    let host: DocumentHost | undefined;
    const { root } = await page({
      documentFolder: (given) => {
        host = given;
        return <p>Documents of {given.folder.name}</p>;
      },
    });
    await openVault(root);
    await openFolder(root, 'Papers');
    expect(pageText(root)).toContain('Documents of Papers');
    const seen: string[] = [];
    const line = () => root.querySelector('.progress-line')?.textContent ?? '';
    const files = [new File(['a'], 'a.pdf'), new File(['b'], 'b.pdf')];
    await host!.upload(files, async (file, progress) => {
      await until(() => line().includes(file.name));
      seen.push(line());
      progress(0.5);
      await until(() => line().includes('%'));
      seen.push(line());
    });
    await until(() => line() === '');
    expect(seen).toEqual([
      'Uploading a.pdf (1 of 2)…',
      'Uploading a.pdf… 50%',
      'Uploading b.pdf (2 of 2)…',
      'Uploading b.pdf… 50%',
    ]);
  });

  it('opens the incoming unit again after a stale key, without reading any vault', async () => {
    const listed = vi.fn(async () => [folder('S1', { sharedBy: null, access: 'read' as const })]);
    const { root } = await page({ incoming: { listFolders: listed } });
    await click(button(root, 'Shared with me (1)'));
    await until(() => pageText(root).includes('S1'));
    expect(queryButton(root, 'New list or folder')).toBeUndefined();
    ops.listItems.mockRejectedValueOnce(Object.assign(new Error('stale'), { code: 'stale_key' }));
    await click(button(root, 'S1from a former member'));
    await until(() => listed.mock.calls.length === 3);
    expect(ops.reloadVault).not.toHaveBeenCalled();
    expect(client.locks.touch).toHaveBeenCalledWith('shared');
  });

  it('locks the incoming unit under its own id and asks for the password to open it again', async () => {
    const { root } = await page({ incoming: { listFolders: async () => [] } });
    await click(button(root, 'Shared with me'));
    await until(() => !!root.querySelector('[aria-label="Shared with me menu"]'));
    await click(root.querySelector<HTMLElement>('[aria-label="Shared with me menu"]')!);
    await click(button(root, 'Lock Shared with me'));
    await until(() => pageText(root).includes('Search vaults'));
    expect(client.closeUnit).toHaveBeenCalledWith('shared');
    const badge = root.querySelector<HTMLElement>('[aria-label="Open Shared with me"]')!;
    await click(badge.closest('button')!);
    expect(pageText(root)).toContain('Type your master password to open it.');
    expect(root.querySelector('[aria-label="Open Shared with me"].card')).not.toBeNull();
  });

  it('reads a vault with its own password with the key the passwords client holds', async () => {
    const key = new Uint8Array(32).fill(7);
    ops.ensurePersonalVault.mockResolvedValue([
      vault('Home'),
      vault('Safe', { locked: true, key: null }),
      vault('Attic', { locked: true, key: null }),
    ]);
    ops.reloadVault.mockImplementation(async (_http, given, v) => ({
      ...vault('Attic', { locked: true }),
      key: given.vaultKeys?.get(v.id) ?? null,
    }));
    const { root } = await page({}, ['attic'], { safe: key });
    expect(root.querySelector('[aria-label="Open Safe"]')).toBeNull();
    expect(root.querySelector('[aria-label="Open Attic"]')).not.toBeNull();

    await click(root.querySelector<HTMLElement>('[aria-label="Open Attic"]')!.closest('button')!);
    expect(pageText(root)).toContain('Type your vault password to open it.');
    await type(field(root, 'Vault password'), 'attic words');
    await click(button(root, 'Open'));
    await until(() => !!root.querySelector('[aria-label="Attic menu"]'), pageText(root));
    expect(client.openUnit).toHaveBeenCalledWith('attic', { password: 'attic words' });
    expect(ops.listFolders.mock.lastCall![1].key).toEqual(new Uint8Array(32).fill(9));
  });
});
