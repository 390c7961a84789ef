// @vitest-environment happy-dom
import { options } from 'preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AppContext, idleAppContext, type AppContextValue } from '../pageKit/AppContext';
import type { Session } from '../core/account';
import { ApiError, type CookieClient } from '../core/api';
import type { HealthResult } from '../core/health';
import { normaliseItem, type ItemValue } from '../core/items';
import type { OpsFolder, SavedItem } from '../core/operations';
import {
  filterItems,
  type DecryptedFolder,
  type DecryptedItem,
  type DecryptedVault,
  type VaultClient,
} from '../core/vault';
import { button, click, mount, pageText, problemOf, unmountAll, until } from '../ui/testing';
import { PasswordsScreenWith } from './PasswordsScreen';
import type { PasswordsOps } from './passwordsOps';
import {
  IMPORT_INTO_KEY,
  usePasswordsScreen,
  type PasswordsScreenModel,
} from './usePasswordsScreen';

afterEach(unmountAll);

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
const login = (
  id: string,
  folderId: string,
  title: string,
  extra: Record<string, unknown> = {},
): DecryptedItem => ({
  id,
  folderId,
  version: 1,
  value: normaliseItem({ v: 2, type: 'login', title, fields: { username: 'ann' }, ...extra }),
});

interface World {
  vaults: DecryptedVault[];
  folders: DecryptedFolder[];
  items: DecryptedItem[];
}

/** A vault client over plain arrays, and service writes that change them. */
function fakes(world: World) {
  let next = 0;
  const newId = () => `new-${++next}`;
  const client = {
    get vaults() {
      return world.vaults;
    },
    get folders() {
      return world.folders;
    },
    get units() {
      return world.vaults.map((one) => ({
        id: one.id,
        name: one.name,
        closed: !one.key,
        locked: one.locked,
      }));
    },
    search: vi.fn((text: string) => filterItems(world.items, text)),
    touchFolders: vi.fn(),
    item: vi.fn((id: string) => world.items.find((one) => one.id === id)),
    sync: vi.fn(async () => ({})),
    openUnit: vi.fn(),
    ensureBaseList: vi.fn(async (name: string) => {
      world.vaults.push(vault('pw', name));
      world.folders.push(folder('top', name));
      return 'top';
    }),
    createFolder: vi.fn(async ({ name, vaultId }: { name: string; vaultId?: string }) => {
      const id = newId();
      world.folders.push(folder(id, name, { vaultId: vaultId ?? 'pw' }));
      return id;
    }),
    deleteFolder: vi.fn(async (id: string) => {
      world.folders = world.folders.filter((one) => one.id !== id);
      world.items = world.items.filter((one) => one.folderId !== id);
    }),
  };
  const calls: string[] = [];
  const ops: PasswordsOps & Record<string, ReturnType<typeof vi.fn>> = {
    save: vi.fn(
      async (
        to: OpsFolder,
        editing: { id: string; version: number } | undefined,
        value: ItemValue,
      ) => {
        const saved = { id: editing?.id ?? newId(), version: (editing?.version ?? 0) + 1, value };
        calls.push(`save ${saved.id}`);
        world.items = [
          ...world.items.filter((one) => one.id !== saved.id),
          { ...saved, folderId: to.id },
        ];
        return saved;
      },
    ),
    setReminder: vi.fn(async (id: string) => {
      calls.push(`reminder ${id}`);
    }),
    remove: vi.fn(async (id: string) => {
      world.items = world.items.filter((one) => one.id !== id);
    }),
    move: vi.fn(async (_from: OpsFolder, item: SavedItem, to: OpsFolder) => {
      const moved = { ...item, id: newId(), folderId: to.id };
      world.items = [...world.items.filter((one) => one.id !== item.id), moved];
      return moved;
    }),
    removeAttachment: vi.fn(),
    download: vi.fn(),
    createSublist: vi.fn(async (_vault, parent: OpsFolder, name: string) => {
      world.folders.push(folder(newId(), name, { parentId: parent.id }));
      return null;
    }),
  };
  return { client, ops, calls };
}

function contextWith(client: unknown, extra: Partial<AppContextValue> = {}): AppContextValue {
  return {
    ...idleAppContext({} as CookieClient),
    session: { me: { email: 'ann@example.com' } } as unknown as Session,
    passwords: () => Promise.resolve(client as VaultClient),
    ...extra,
  };
}

let model: PasswordsScreenModel;
function Harness({ ops }: { ops: PasswordsOps }) {
  model = usePasswordsScreen({ ops });
  return null;
}

async function controller(world: World, extra: Partial<AppContextValue> = {}) {
  const made = fakes(world);
  await mount(
    <AppContext.Provider value={contextWith(made.client, extra)}>
      <Harness ops={made.ops} />
    </AppContext.Provider>,
  );
  await until(() => model.view !== null, 'the vault');
  return made;
}

async function screen(world: World, extra: Partial<AppContextValue> = {}) {
  const made = fakes(world);
  const root = await mount(
    <AppContext.Provider value={contextWith(made.client, extra)}>
      <PasswordsScreenWith ops={made.ops} />
    </AppContext.Provider>,
  );
  return { root, ...made };
}

const ready = (): World => ({
  vaults: [vault('pw', 'Passwords')],
  folders: [
    folder('top', 'Passwords'),
    folder('work', 'Work'),
    folder('sub', 'Sub', { parentId: 'work' }),
  ],
  items: [
    login('a', 'top', 'Alpha'),
    login('b', 'top', 'Bravo', {
      attachments: [{ fileId: 'f1', name: 'scan.png', type: 'image/png', size: 3 }],
    }),
    login('c', 'top', 'Charlie'),
    login('d', 'top', 'Delta'),
  ],
});

const act = async (run: () => unknown) => {
  const { act: preactAct } = await import('preact/test-utils');
  await preactAct(async () => {
    await run();
  });
};

describe('passwords screen controller', () => {
  it('makes the vault and its top list on the first visit, once', async () => {
    const { root, client } = await screen({ vaults: [], folders: [], items: [] });
    await until(() => pageText(root).includes('Add password'), 'the new vault');
    expect(client.ensureBaseList).toHaveBeenCalledTimes(1);
    expect(client.ensureBaseList).toHaveBeenCalledWith('Passwords');
    expect(client.sync).toHaveBeenCalled();
    await click(button(root, 'Add password'));
    const list = root.querySelector<HTMLSelectElement>('.passwords-new select')!;
    expect([...list.options].map((option) => option.text)).toEqual(['Passwords › Passwords']);
  });

  it.each([
    { first: 'a', then: 'c', picked: ['a', 'b', 'c'] },
    { first: 'd', then: 'b', picked: ['b', 'c', 'd'] },
    { first: 'c', then: 'c', picked: ['c'] },
  ])(
    'Shift-click from $first to $then picks both ends and between',
    async ({ first, then, picked }) => {
      await controller(ready());
      await act(() => model.showAll());
      await act(() => model.clickRow(first));
      await act(() => model.clickRow(then, { shift: true }));
      expect([...model.picked].sort()).toEqual(picked);
      expect(model.dragIds(then).sort()).toEqual(picked);
    },
  );

  it('Ctrl toggles a pick; a row outside the picks drags alone', async () => {
    await controller(ready());
    await act(() => model.showAll());
    await act(() => model.clickRow('a', { ctrl: true }));
    await act(() => model.clickRow('c', { ctrl: true }));
    await act(() => model.clickRow('a', { ctrl: true }));
    expect([...model.picked]).toEqual(['c']);
    expect(model.dragIds('d')).toEqual(['d']);
  });

  it('moves three picked rows, one with an attachment, and says which stayed', async () => {
    const world = ready();
    const { ops, client } = await controller(world);
    await act(() => model.showAll());
    await act(() => model.clickRow('a'));
    await act(() => model.clickRow('c', { shift: true }));
    await act(() => model.moveTo('work', model.dragIds('a')));
    expect(ops.move).toHaveBeenCalledTimes(2);
    expect(model.notice).toBe(
      'Moved 2 passwords to Passwords › Work. 1 with attachments stayed where it is.',
    );
    expect(world.items.find((one) => one.id === 'b')?.folderId).toBe('top');
    expect(world.items.filter((one) => one.folderId === 'work')).toHaveLength(2);
    expect(client.sync).toHaveBeenCalled();
    expect(model.picked.size).toBe(0);
  });

  it('skips rows already in the target list', async () => {
    const { ops } = await controller(ready());
    await act(() => model.moveTo('top', ['a', 'c']));
    expect(ops.move).not.toHaveBeenCalled();
    expect(model.notice).toBe('Moved 0 passwords to Passwords › Passwords.');
  });

  it.each([
    { list: 'work', disabled: true },
    { list: 'sub', disabled: false },
  ])('"Delete list" of $list: disabled $disabled', async ({ list, disabled }) => {
    const { root, client } = await screen(ready());
    await until(() => pageText(root).includes('Add password'), 'the screen');
    const tile = (name: string) =>
      [...root.querySelectorAll<HTMLButtonElement>('.folder-tile')].find((one) =>
        one.textContent?.startsWith(name),
      )!;
    await click(tile('Work'));
    if (list === 'sub') await click(tile('Sub'));
    const remove = button(root, 'Delete list');
    expect(remove.disabled).toBe(disabled);
    expect(remove.title).toBe(disabled ? 'Delete or move its sublists first' : '');
    if (!disabled) {
      await click(remove);
      expect(pageText(root)).toContain('Delete “Passwords › Work › Sub” and its 0 passwords?');
      await click(button(root, 'Delete it'));
      await until(() => client.deleteFolder.mock.calls.length === 1, 'the deletion');
      expect(client.deleteFolder).toHaveBeenCalledWith('sub');
    }
  });

  it('places a new item before its reminder, and keeps it shown when the reminder fails', async () => {
    const world = ready();
    const { ops, calls } = await controller(world);
    vi.mocked(ops.setReminder).mockImplementationOnce(async (id: string) => {
      calls.push(`reminder ${id}`);
      throw new ApiError(500, 'http_500');
    });
    await act(() => model.setEditing({ kind: 'new' }));
    const value = normaliseItem({ v: 2, type: 'login', title: 'Echo', fields: {} });
    await act(() =>
      model.save('work', value, {
        email: 'ann@example.com',
        date: '2030-01-01',
        leadDays: 7,
      } as never),
    );
    expect(calls).toEqual(['save new-1', 'reminder new-1']);
    expect(model.editing).toBeNull();
    expect(model.selected?.id).toBe('new-1');
    expect(model.runner.problem).not.toBeNull();
    // Saving again edits the stored item instead of storing a second one.
    await act(() => model.setEditing({ kind: 'edit', id: 'new-1' }));
    await act(() => model.save(null, { ...value, title: 'Echo 2' }, undefined));
    expect(ops.save).toHaveBeenLastCalledWith(
      expect.objectContaining({ id: 'work' }),
      { id: 'new-1', version: 1 },
      expect.anything(),
    );
    expect(world.items.filter((one) => one.value.title.startsWith('Echo'))).toHaveLength(1);
    expect(ops.setReminder).toHaveBeenCalledTimes(1);
  });

  it('shows the item the health screen asked for while it exists, and clears the request', async () => {
    const world = ready();
    world.vaults.push(vault('other', 'Family', { kind: 'shared' }));
    world.folders.push(
      folder('theirs', 'Theirs', { vaultId: null, via: 'share', sharedBy: 'bo@example.com' }),
    );
    world.items.push(login('x', 'theirs', 'Shared one'));
    const setHealth = vi.fn();
    const health: HealthResult = {
      items: {},
      counts: { weak: 0, reused: 0, breached: 0, missing2fa: 0 },
      checked: 0,
      breachChecked: false,
      breachError: false,
      focus: 'x',
    };
    await controller(world, { health, setHealth });
    await until(() => model.selected !== null, 'the focused item');
    expect(model.selected?.id).toBe('x');
    expect(setHealth).toHaveBeenCalledWith({ ...health, focus: null });
    world.items = world.items.filter((one) => one.id !== 'x');
    await act(() => model.refresh());
    expect(model.selected).toBeNull();
  });

  it('lists rows only when a filter or list is in use, and remembers the list for import', async () => {
    const { root } = await screen(ready());
    await until(() => pageText(root).includes('Search above, or open All or a list.'), 'the hint');
    await click(button(root, 'All (4)'));
    expect([...root.querySelectorAll('.item-row-title')].map((one) => one.textContent)).toEqual([
      'Alpha',
      'Bravo',
      'Charlie',
      'Delta',
    ]);
    expect(pageText(root)).toContain('U: ann · Passwords');
    const work = [...root.querySelectorAll<HTMLButtonElement>('.folder-tile')].find((one) =>
      one.textContent?.startsWith('Work'),
    )!;
    expect(work.textContent).toContain('Work (0)');
    await click(work);
    expect(sessionStorage.getItem(IMPORT_INTO_KEY)).toBe('work');
    expect(pageText(root)).toContain('No passwords here yet. Use “Add password”.');
    expect(problemOf(root)).toBeNull();
  });

  it("offers the closed vault's form in place of the lists", async () => {
    const world = ready();
    world.vaults = [vault('pw', 'Passwords', { key: null, locked: true })];
    const { root, client } = await screen(world);
    await until(() => pageText(root).includes('The Passwords vault has its own password.'));
    expect(pageText(root)).toContain('Vault password');
    expect(pageText(root)).not.toContain('Add password');
    expect(client.ensureBaseList).not.toHaveBeenCalled();
  });

  it('shows a failed first visit once, without asking again by itself', async () => {
    const made = fakes({ vaults: [], folders: [], items: [] });
    made.client.ensureBaseList.mockRejectedValue(new ApiError(423, 'vault_closed'));
    const root = await mount(
      <AppContext.Provider value={contextWith(made.client)}>
        <PasswordsScreenWith ops={made.ops} />
      </AppContext.Provider>,
    );
    await until(() => problemOf(root) !== null, 'the problem');
    await act(() => new Promise((resolve) => setTimeout(resolve, 30)));
    expect(made.client.ensureBaseList).toHaveBeenCalledTimes(1);
    expect(pageText(root)).toContain('Getting your Passwords vault ready…');
  });

  it('leaves rows of read-only folders where they are', async () => {
    const world = ready();
    world.folders.push(folder('theirs', 'Theirs', { vaultId: null, via: 'share', access: 'read' }));
    world.items.push(login('r', 'theirs', 'Read only'));
    const { ops } = await controller(world);
    await act(() => model.moveTo('work', ['r', 'a']));
    expect(ops.move).toHaveBeenCalledTimes(1);
    expect(world.items.find((one) => one.id === 'r')?.folderId).toBe('theirs');
  });

  it('shows the badges and hints of the last health check', async () => {
    const health: HealthResult = {
      items: {
        a: {
          weak: true,
          score: 1,
          reusedWith: ['c'],
          breaches: 2,
          missing2fa: { name: 'Example', doc: 'https://example.com/2fa' },
        },
      },
      counts: { weak: 1, reused: 1, breached: 1, missing2fa: 1 },
      checked: 4,
      breachChecked: true,
      breachError: false,
    };
    const { root } = await screen(ready(), { health });
    await until(() => pageText(root).includes('All (4)'), 'the screen');
    await click(button(root, 'All (4)'));
    const alpha = [...root.querySelectorAll<HTMLButtonElement>('.item-row-button')][0]!;
    expect([...alpha.querySelectorAll('.health-badge')].map((one) => one.textContent)).toEqual([
      'Breached',
      'Reused',
      'Weak',
      'No 2FA',
    ]);
    await click(alpha);
    const hints = root.querySelector('.health-hints')!;
    expect([...hints.querySelectorAll('p')].map((line) => line.textContent)).toEqual([
      'This password appears in 2 known breaches. Change it.',
      'The same password is used for 1 other item.',
      'This password is easy to guess.',
      "Example offers one-time codes. How to turn it on. Then add the secret here as the item's one-time code.",
    ]);
    const link = hints.querySelector('a')!;
    expect([link.target, link.rel]).toEqual(['_blank', 'noopener noreferrer']);
  });
});

describe('a long passwords list', () => {
  const count = 20_000;
  const title = (n: number) => `Site ${String(n).padStart(5, '0')}`;
  const many = (): World => ({
    vaults: [vault('pw', 'Passwords')],
    folders: [folder('top', 'Passwords')],
    // Stored out of order: the list sorts them.
    items: Array.from({ length: count }, (_, n) => login(`i${n}`, 'top', title(count - 1 - n))),
  });
  const drawn = (root: HTMLElement) => [...root.querySelectorAll<HTMLElement>('.item-rows li')];
  const focusedRow = () => document.activeElement?.closest('li');
  const press = (key: string) =>
    act(() => {
      document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
    });

  it('draws a bounded number of rows, tells each its place, and End and Home reach both ends', async () => {
    const { root } = await screen(many());
    await until(() => !!root.textContent?.includes(`All (${count})`), 'the screen');
    await click(button(root, `All (${count})`));
    const rows = drawn(root);
    expect(rows.length).toBeGreaterThan(0);
    expect(rows.length).toBeLessThan(100);
    expect(rows[0]!.getAttribute('aria-setsize')).toBe(String(count));
    expect(rows[0]!.textContent).toContain(title(0));

    await act(() => rows[0]!.querySelector('button')!.focus());
    await press('End');
    expect(focusedRow()?.getAttribute('aria-posinset')).toBe(String(count));
    expect(focusedRow()?.textContent).toContain(title(count - 1));
    await press('ArrowUp');
    expect(focusedRow()?.textContent).toContain(title(count - 2));
    await press('Home');
    expect(focusedRow()?.textContent).toContain(title(0));
    expect(drawn(root).length).toBeLessThan(100);
  });

  it('selecting a row draws again that row and the one selected before, and no other', async () => {
    const { root } = await screen(many());
    await until(() => !!root.textContent?.includes(`All (${count})`), 'the screen');
    await click(button(root, `All (${count})`));
    // Which rows Preact draws again.
    const drew: string[] = [];
    const before = options.diffed;
    options.diffed = (vnode) => {
      const type = vnode.type as { name?: string };
      if (typeof vnode.type === 'function' && type.name === 'Row')
        drew.push(
          (vnode.props as unknown as { row: { value: { title: string } } }).row.value.title,
        );
      before?.(vnode);
    };
    try {
      const rowTitled = (text: string) =>
        drawn(root)
          .find((row) => row.textContent?.includes(text))!
          .querySelector('button')!;
      const drawnFor = async (text: string) => {
        drew.length = 0;
        await click(rowTitled(text));
        return [...drew].sort();
      };
      expect(await drawnFor(title(2))).toEqual([title(2)]);
      expect(await drawnFor(title(5))).toEqual([title(2), title(5)]);
      expect(rowTitled(title(5)).getAttribute('aria-current')).toBe('true');
    } finally {
      options.diffed = before;
    }
  });
});
