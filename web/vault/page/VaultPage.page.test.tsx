// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppContext, idleAppContext } from '../../pageKit/AppContext';
import type { Session } from '../../core/account';
import { ApiError } from '../../core/api';
import type { OpsFolder, OpsVault, SavedItem } from '../../core/operations';
import type { VaultClient } from '../../core/vault';
import * as operations from '../../core/operations';
import {
  button,
  click,
  field,
  mount,
  pageText,
  problemOf,
  unmountAll,
  until,
  type,
} from '../../ui/testing';
import { VaultPage } from './VaultPage';

vi.mock('../../core/operations', async (original) => ({
  ...(await original<typeof import('../../core/operations')>()),
  ensurePersonalVault: vi.fn(),
  listFolders: vi.fn(),
  listItems: vi.fn(),
  saveItem: vi.fn(),
  createVault: vi.fn(),
  createFolder: vi.fn(),
  reloadVault: vi.fn(),
  setReminder: vi.fn(),
  getReminder: vi.fn(async () => undefined),
  deleteItem: vi.fn(),
  downloadFile: vi.fn(async () => new Uint8Array([1, 2, 3])),
  attachFile: vi.fn(),
}));
const ops = vi.mocked(operations);

const vault = (
  name: string,
  kind = 'personal',
  key: Uint8Array | null = new Uint8Array(32),
): OpsVault => ({
  id: name.toLowerCase(),
  kind,
  role: 'owner',
  keyVersion: 1,
  key,
  name,
  readOnly: false,
});
const list: OpsFolder = {
  id: 'f1',
  vaultId: 'home',
  name: 'Documents and IDs',
  kind: 'list',
  key: new Uint8Array(32),
  keyVersion: 1,
  readOnly: false,
  parentId: null,
};

beforeEach(() => {
  ops.ensurePersonalVault.mockResolvedValue([
    vault('Home'),
    vault('Passwords'),
    vault('Family', 'shared'),
  ]);
  ops.listFolders.mockResolvedValue([list]);
  ops.listItems.mockResolvedValue({ access: 'write', items: [] });
  let version = 0;
  ops.saveItem.mockImplementation(async (_http, _folder, { id = 'new-id', value }) => ({
    id,
    version: ++version,
    value,
  }));
});
afterEach(async () => {
  delete globalThis.__tessalockHost;
  await unmountAll();
  vi.clearAllMocks();
});

async function page(client?: object) {
  const app = {
    ...idleAppContext(),
    ...(client ? { passwords: async () => client as unknown as VaultClient } : {}),
    session: { me: { email: 'me@example.com', role: 'user' } } as unknown as Session,
  };
  const root = await mount(
    <AppContext.Provider value={app}>
      <VaultPage />
    </AppContext.Provider>,
  );
  await until(() => pageText(root).includes('Search vaults'), `the vaults: ${pageText(root)}`);
  return root;
}

async function openList(root: HTMLElement) {
  await click(button(root, 'Home'));
  await until(() => pageText(root).includes('Documents and IDs'));
  await click(button(root, 'Documents and IDs'));
  await until(() => pageText(root).includes('Nothing here yet.'));
}

/** Opens the list "Documents and IDs" of Home and selects its one item. */
async function openItem(root: HTMLElement, title: string) {
  await click(button(root, 'Home'));
  await until(() => pageText(root).includes('Documents and IDs'));
  await click(button(root, 'Documents and IDs'));
  await until(() => pageText(root).includes(title));
  await click(root.querySelector<HTMLElement>('.item-list button[aria-pressed]')!);
}

describe('VaultPage', () => {
  it('shows the own vaults, without the passwords vault, filtered by the search', async () => {
    const root = await page();
    expect(pageText(root)).toContain('Home');
    expect(pageText(root)).toContain('Family');
    expect(pageText(root)).not.toContain('Passwords vault');
    await type(field(root, 'Search vaults'), 'fam');
    expect(() => button(root, 'Home')).toThrow();
  });

  it('asks for the password of a closed vault and locks an open one from its menu', async () => {
    const units = [
      { id: 'home', closed: false },
      { id: 'family', closed: true },
    ];
    const client = {
      units,
      locks: { touch: vi.fn() },
      sync: vi.fn(async () => {}),
      loadPrefs: vi.fn(async () => ({ v: 1, units: {}, art: {} })),
      setVaultArt: vi.fn(async (id: string, tile: string) => ({
        v: 1,
        units: {},
        art: { [id]: tile },
      })),
      closeUnit: vi.fn(
        async (id: string) => void (units.find((one) => one.id === id)!.closed = true),
      ),
    };
    const root = await page(client);
    const badge = root.querySelector<HTMLElement>('[aria-label="Open Family"]')!;
    await click(badge.closest('button')!);
    expect(pageText(root)).toContain('Open Family');
    expect(pageText(root)).toContain('Type your master password to open it.');
    await click(button(root, 'Home'));
    await until(() => pageText(root).includes('Documents and IDs'));
    await click(root.querySelector<HTMLElement>('[aria-label="Home menu"]')!);
    await click(button(root, 'Change picture'));
    const gold = root.querySelector<HTMLButtonElement>('[aria-label="Gold door"]')!;
    expect(gold.getAttribute('aria-pressed')).toBe('false');
    await click(gold);
    await until(() => gold.getAttribute('aria-pressed') === 'true', 'gold');
    expect(client.setVaultArt).toHaveBeenCalledWith('home', 'vault-03-gold');
    await click(root.querySelector<HTMLElement>('[aria-label="Home menu"]')!);
    await click(button(root, 'Lock Home'));
    await until(() => pageText(root).includes('Search vaults'), pageText(root));
    expect(client.closeUnit).toHaveBeenCalledWith('home');
    expect(root.querySelector('[aria-label="Open Home"]')).not.toBeNull();
  });

  it('makes a vault, opens it and adds a list to it', async () => {
    ops.createVault.mockResolvedValue(vault('Business'));
    ops.listFolders.mockResolvedValue([]);
    ops.createFolder.mockResolvedValue({ ...list, id: 'f2', vaultId: 'business', name: 'Clients' });
    const root = await page();
    await click(button(root, 'New vault'));
    await type(field(root, 'Name, e.g. “Business” or “Family”'), ' Business ');
    await click(button(root, 'Create'));
    await until(() => pageText(root).includes('No lists yet.'));
    expect(ops.createVault.mock.calls[0]![2]).toBe('Business');
    await click(button(root, 'New list or folder'));
    await type(field(root, 'New list name'), 'Clients');
    await click(button(root, 'Add'));
    // The new list opens at once.
    await until(() => root.querySelector('[aria-current="location"]')?.textContent === 'Clients');
    expect(pageText(root)).toContain('Nothing here yet.');
    expect(ops.createFolder.mock.calls[0]!.slice(2)).toEqual(['Clients', undefined, 'list']);
  });

  it('reads the vault again when its key was replaced elsewhere, then shows the failure', async () => {
    ops.reloadVault.mockResolvedValue({ ...vault('Home'), keyVersion: 2 });
    ops.listItems.mockRejectedValueOnce(new ApiError(409, 'stale_key'));
    const root = await page();
    await click(button(root, 'Home'));
    await until(() => pageText(root).includes('Documents and IDs'));
    await click(button(root, 'Documents and IDs'));
    await until(() => problemOf(root) !== null);
    expect(ops.reloadVault).toHaveBeenCalledTimes(1);
    expect(ops.listFolders).toHaveBeenCalledTimes(2);
  });

  it('lists and selects a new item before its refused reminder, so the next save edits it', async () => {
    ops.setReminder.mockRejectedValue(new ApiError(0, 'offline'));
    const root = await page();
    await openList(root);
    await click(button(root, 'Add item'));
    const kind = field(root, 'Kind of item') as unknown as HTMLSelectElement;
    kind.value = 'identity';
    kind.dispatchEvent(new Event('change', { bubbles: true }));
    await until(() => pageText(root).includes('Expires'));
    await type(field(root, 'Title'), 'Passport');
    await type(field(root, 'Expires'), '2030-05-31');
    await click(root.querySelector<HTMLInputElement>('fieldset input[type="checkbox"]')!);
    await click(button(root, 'Save'));
    await until(() => problemOf(root) !== null);
    expect(ops.saveItem).toHaveBeenCalledTimes(1);
    expect(ops.setReminder).toHaveBeenCalledTimes(1);
    // The item is listed and shown; the failure is the reminder's.
    const row = [...root.querySelectorAll('.item-list button[aria-pressed]')];
    expect(
      row.map((one) => [
        one.textContent?.trim().startsWith('Passport'),
        one.getAttribute('aria-pressed'),
      ]),
    ).toEqual([[true, 'true']]);
    expect(pageText(root)).toContain('Identity document');
    await click(button(root, 'Edit'));
    await click(button(root, 'Save'));
    await until(() => ops.saveItem.mock.calls.length === 2);
    const second = ops.saveItem.mock.calls[1]![2] as Partial<SavedItem>;
    expect(second).toMatchObject({ id: 'new-id', version: 1 });
  });

  it('says so when the desktop could not save an attachment', async () => {
    const save = vi.fn(async () => undefined);
    globalThis.__tessalockHost = { origin: 'https://vault.example', fetch: vi.fn(), save };
    const lease = { fileId: 'file-1', name: 'Lease.pdf', type: 'application/pdf', size: 3 };
    ops.listItems.mockResolvedValue({
      access: 'write',
      items: [
        {
          id: 'i1',
          folderId: 'f1',
          version: 1,
          value: { type: 'note', title: 'Flat', fields: {}, attachments: [lease] },
        } as unknown as SavedItem,
      ],
    });
    const root = await page();
    await openItem(root, 'Flat');
    await until(() => !!root.querySelector('[aria-label="Download Lease.pdf"]'));
    await click(root.querySelector<HTMLElement>('[aria-label="Download Lease.pdf"]')!);
    await until(() => problemOf(root) !== null);
    expect(save).toHaveBeenCalledWith('Lease.pdf', 'application/pdf', new Uint8Array([1, 2, 3]));
    expect(problemOf(root)).toBe(
      'The file could not be saved. Check the Downloads folder and try again.',
    );
  });

  it('shows how far an attachment upload is in the item view', async () => {
    ops.listItems.mockResolvedValue({
      access: 'write',
      items: [
        {
          id: 'i1',
          version: 1,
          value: { type: 'note', title: 'Flat', fields: {}, attachments: [] },
        },
      ],
    } as never);
    let finish!: () => void;
    ops.attachFile.mockImplementation(async (_http, _folder, item, file, options) => {
      options?.onProgress?.(0.4);
      await new Promise<void>((resolve) => (finish = resolve));
      const attachment = { fileId: 'f', name: file.name, type: 'application/pdf', size: 1 };
      return {
        ...item,
        version: 2,
        value: { ...item.value, attachments: [attachment] },
      } as SavedItem;
    });
    const root = await page();
    await openItem(root, 'Flat');
    await until(() => !!root.querySelector('input[type="file"]'));
    const input = root.querySelector<HTMLInputElement>('input[type="file"]')!;
    Object.defineProperty(input, 'files', { value: [new File(['x'], 'scan.pdf')] });
    input.dispatchEvent(new Event('change', { bubbles: true }));
    const status = () => root.querySelector('.progress-line[role="status"]')?.textContent;
    await until(() => status() === 'Uploading scan.pdf… 40%', `progress: ${pageText(root)}`);
    finish();
    await until(() => status() === undefined);
    expect(pageText(root)).toContain('scan.pdf');
  });
});
