// @vitest-environment happy-dom
import { hmac } from '@noble/hashes/hmac.js';
import { act as preactAct } from 'preact/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AppContext, idleAppContext, type AppContextValue } from '../pageKit/AppContext';
import type { Session } from '../core/account';
import type { CookieClient } from '../core/api';
import { normaliseItem, type ItemValue } from '../core/items';
import type { OpsFolder, SavedItem } from '../core/operations';
import { migrationLink, writeBytes, writeVarint } from '../core/otp/testing';
import {
  filterItems,
  type DecryptedFolder,
  type DecryptedItem,
  type DecryptedVault,
  type VaultClient,
} from '../core/vault';
import {
  button,
  click,
  mount,
  submit,
  type,
  pageText,
  problemOf,
  unmountAll,
  until,
} from '../ui/testing';
import { AuthenticatorScreenWith } from './AuthenticatorScreen';
import { qrPixels } from './qrTesting';
import { useAuthenticator, type AuthenticatorModel, type CodesOps } from './useAuthenticator';

afterEach(unmountAll);

// The real HMAC, counted.
vi.mock('@noble/hashes/hmac.js', async (original) => {
  const real = await original<typeof import('@noble/hashes/hmac.js')>();
  return { ...real, hmac: vi.fn(real.hmac) };
});

const key = new Uint8Array(32);
const secret = (n: number) => ['JBSWY3DPEHPK3PXP', 'GEZDGNBVGY3TQOJQ', 'MFRGGZDFMZTWQ2LK'][n]!;
const uriOf = (n: number, extra = '') =>
  `otpauth://totp/Acme${n}:ann@example.com?secret=${secret(n)}&issuer=Acme${n}${extra}`;

const vault = (id: string, name = 'Codes'): DecryptedVault => ({
  id,
  kind: 'personal',
  role: 'owner',
  keyVersion: 1,
  name,
  key,
});
const folder = (
  id: string,
  name: string,
  extra: Partial<DecryptedFolder> = {},
): DecryptedFolder => ({
  id,
  vaultId: 'codes',
  name,
  kind: 'list',
  key,
  keyVersion: 1,
  access: 'write',
  via: 'vault',
  parentId: null,
  ...extra,
});
const code = (
  id: string,
  folderId: string,
  title: string,
  totp: string,
  extra: Record<string, unknown> = {},
): DecryptedItem => ({
  id,
  folderId,
  version: 1,
  value: normaliseItem({ v: 2, type: 'login', title, fields: {}, totp, ...extra }),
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
    search: vi.fn((text: string) => filterItems(world.items, text)),
    sync: vi.fn(async () => ({})),
    ensureBaseList: vi.fn(async (name: string) => {
      world.vaults.push(vault('codes', name));
      world.folders.push(folder('top', name));
      return 'top';
    }),
    createFolder: vi.fn(async ({ name, vaultId }: { name: string; vaultId?: string }) => {
      const id = newId();
      world.folders.push(folder(id, name, { vaultId: vaultId ?? 'codes' }));
      return id;
    }),
  };
  const ops = {
    save: vi.fn(
      async (
        to: OpsFolder,
        editing: { id: string; version: number } | undefined,
        value: ItemValue,
      ) => {
        const saved = { id: editing?.id ?? newId(), version: (editing?.version ?? 0) + 1, value };
        world.items = [
          ...world.items.filter((one) => one.id !== saved.id),
          { ...saved, folderId: to.id },
        ];
        return saved;
      },
    ),
    move: vi.fn(async (_from: OpsFolder, item: SavedItem, to: OpsFolder) => {
      const moved = { ...item, id: newId(), folderId: to.id };
      world.items = [...world.items.filter((one) => one.id !== item.id), moved];
      return moved;
    }),
    createSublist: vi.fn(async (_vault: unknown, parent: OpsFolder, name: string) => {
      world.folders.push(folder(newId(), name, { parentId: parent.id }));
      return null;
    }),
  };
  return { client, ops };
}

const itemEvent = vi.fn();
function contextWith(client: unknown): AppContextValue {
  return {
    ...idleAppContext({} as CookieClient),
    session: { me: { email: 'ann@example.com' } } as unknown as Session,
    passwords: () => Promise.resolve(client as VaultClient),
    itemEvent,
  };
}

const clipboard = { writeText: vi.fn(async (_text: string) => {}) };
const copy = { clipboard, setTimer: () => 0, clearTimer: () => {} };

let model: AuthenticatorModel;
function Harness({ ops }: { ops: CodesOps }) {
  model = useAuthenticator({ ops, copy });
  return null;
}

async function controller(world: World) {
  const made = fakes(world);
  await mount(
    <AppContext.Provider value={contextWith(made.client)}>
      <Harness ops={made.ops} />
    </AppContext.Provider>,
  );
  await until(() => !!model.data?.mainVaultId, 'the codes');
  return made;
}

async function screen(world: World, loadPicture?: (file: Blob) => Promise<ImageData>) {
  const made = fakes(world);
  const root = await mount(
    <AppContext.Provider value={contextWith(made.client)}>
      <AuthenticatorScreenWith
        ops={made.ops}
        copy={copy}
        {...(loadPicture ? { loadPicture } : {})}
      />
    </AppContext.Provider>,
  );
  return { root, ...made };
}

const act = async (run: () => unknown) => {
  await preactAct(async () => {
    await run();
  });
};

const ready = (): World => ({
  vaults: [vault('codes')],
  folders: [
    folder('top', 'Codes'),
    folder('work', 'Work'),
    folder('team', 'Team', { parentId: 'work' }),
    folder('fill', 'Shared fill', { vaultId: null, access: 'fill', via: 'share' }),
  ],
  items: [
    code('a', 'top', 'Alpha', uriOf(0), { favourite: true }),
    code('b', 'work', 'Bravo', uriOf(1)),
    code('c', 'team', 'Charlie', uriOf(2)),
    code('x', 'fill', 'Hidden', 'otpauth://totp/X?secret=KRSXG5CTMVRXEZLU'),
    {
      id: 'p',
      folderId: 'top',
      version: 1,
      value: normaliseItem({ v: 2, type: 'login', title: 'No code', fields: {} }),
    },
  ],
});

const names = () => model.rows.map((row) => row.name);

describe('authenticator controller', () => {
  it('makes the "Codes" vault on the first visit, and new accounts go to its folder', async () => {
    const { root, client } = await screen({ vaults: [], folders: [], items: [] });
    await until(() => client.ensureBaseList.mock.calls.length > 0, 'the new vault');
    await until(() => pageText(root).includes('New folder'), 'the new vault');
    expect(client.ensureBaseList).toHaveBeenCalledTimes(1);
    expect(pageText(root)).toContain('No codes yet. Add accounts to see their codes here.');
    expect(client.ensureBaseList).toHaveBeenCalledWith('Codes');
    expect(pageText(root)).toContain('One-time codes for your accounts, kept in your vault');
  });

  it.each([
    { how: 'home shows favourites', act: () => {}, shown: ['Alpha'] },
    {
      how: '"All" shows every code',
      act: () => model.showAll(),
      shown: ['Alpha', 'Bravo', 'Charlie'],
    },
    {
      how: 'a folder shows its subtree',
      act: () => model.showFolder('work'),
      shown: ['Bravo', 'Charlie'],
    },
    {
      how: 'a search matches name and account',
      act: () => model.setQuery('CHAR'),
      shown: ['Charlie'],
    },
    {
      how: 'a search by account',
      act: () => model.setQuery('ann@'),
      shown: ['Alpha', 'Bravo', 'Charlie'],
    },
    { how: 'a fill-only code never shows', act: () => model.setQuery('hidden'), shown: [] },
  ])('$how', async ({ act: choose, shown }) => {
    await controller(ready());
    await act(choose);
    expect(names()).toEqual(shown);
    expect(model.data!.rows.map((row) => row.id).sort()).toEqual(['a', 'b', 'c']);
  });

  it.each([
    { viewing: null, chosen: null, target: 'top' },
    { viewing: 'team', chosen: null, target: 'team' },
    { viewing: 'team', chosen: 'work', target: 'work' },
    { viewing: 'fill', chosen: 'gone', target: 'top' },
  ])('new accounts go to $target (viewing $viewing, chosen $chosen)', async (c) => {
    await controller(ready());
    await act(() => {
      model.showFolder(c.viewing);
      model.chooseTarget(c.chosen);
    });
    expect(model.target).toBe(c.target);
  });

  it('shows an 8-digit code as three digits, a space and five', async () => {
    const world = ready();
    world.items = [code('e', 'top', 'Eight', uriOf(0, '&digits=8'), { favourite: true })];
    const { root } = await screen(world);
    await until(() => pageText(root).includes('Eight'), 'the code');
    const shown = root.querySelector('.code-digits')!.textContent!;
    expect(shown).toMatch(/^\d{3} \d{5}$/);
    expect(root.querySelector('.code-ring title')!.textContent).toMatch(/^\d+ seconds left$/);
  });

  it('says so when every pasted account is already here, and offers nothing', async () => {
    const { ops } = await controller(ready());
    await act(() => model.readText(`${uriOf(0)}\n${secret(1)}`));
    expect(model.found).toBeNull();
    expect(model.readNote).toBe('Those accounts are already here.');
    expect(ops.save).not.toHaveBeenCalled();
  });

  it('reports counter-based accounts of an export link in the found list and the notice', async () => {
    const account = (fields: number[][]) => writeBytes(1, fields.flat());
    const link = migrationLink(
      [
        account([
          writeBytes(1, [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]),
          writeBytes(2, 'new@x'),
          writeBytes(3, 'Nu'),
          writeVarint(6, 2),
        ]),
        account([writeBytes(1, [9, 9, 9, 9, 9]), writeBytes(2, 'counter'), writeVarint(6, 1)]),
      ].flat(),
    );
    const { root, ops } = await screen(ready());
    await until(() => pageText(root).includes('Add accounts'), 'the screen');
    await click(button(root, 'Add accounts'));
    await type(
      root.querySelector<HTMLTextAreaElement>('.codes-paste textarea') as never,
      `${link}\n${uriOf(2)}`,
    );
    await click(button(root, 'Read'));
    expect(pageText(root)).toContain(
      'Found 1 new account, 1 already here, 1 counter-based skipped',
    );
    const name = root.querySelector<HTMLInputElement>('.codes-found-list input')!;
    expect(name.value).toBe('Nu');
    expect(name.placeholder).toBe('For example Google or Work email');
    await submit(button(root, 'Add 1'));
    await until(() => ops.save.mock.calls.length === 1 || !!problemOf(root), 'the save');
    expect(problemOf(root)).toBeNull();
    await until(() => pageText(root).includes('Added 1 account.'), 'the notice');
    expect(pageText(root)).toContain(
      'Added 1 account. 1 already here. 1 could not be brought over (counter-based).',
    );
    expect(ops.save.mock.calls[0]![0].id).toBe('top');
  });

  it('a retry after a part-way failure adds nothing twice', async () => {
    const { ops } = await controller({
      vaults: [vault('codes')],
      folders: [folder('top', 'Codes')],
      items: [],
    });
    await act(() => model.readText([0, 1, 2].map((n) => uriOf(n)).join('\n')));
    expect(model.found!.fresh).toHaveLength(3);
    const real = ops.save.getMockImplementation()!;
    ops.save.mockImplementationOnce(real).mockImplementationOnce(async () => {
      throw Object.assign(new Error('down'), { code: 'network' });
    });
    await act(() => model.addFound());
    expect(model.runner.problem).not.toBeNull();
    expect(model.found!.fresh).toHaveLength(3);
    await act(() => model.addFound());
    expect(model.notice).toBe('Added 2 accounts. 1 already here.');
    expect(model.data!.rows.map((row) => row.name).sort()).toEqual(['Acme0', 'Acme1', 'Acme2']);
  });

  it.each([
    { what: 'a garbage paste', run: () => model.readText('this is not a code !!') },
    { what: 'a broken otpauth link', run: () => model.readText('otpauth://totp/x?secret=!!!') },
    { what: 'an empty paste', run: () => model.readText('  \n ') },
  ])('$what gets a message and changes nothing', async ({ run }) => {
    const { ops } = await controller(ready());
    await act(run);
    expect(model.runner.problem).toBeTruthy();
    expect(model.found).toBeNull();
    expect(ops.save).not.toHaveBeenCalled();
  });

  it.each([
    {
      what: 'a picture without a code',
      file: new File(['x'], 'blank.png', { type: 'image/png' }),
      sentence: 'No QR code was found in that picture. Try a sharper or larger one.',
    },
    {
      what: 'a file that is not a picture',
      file: new File(['hello'], 'notes.txt', { type: 'text/plain' }),
      sentence: 'That file is not a picture this browser can read.',
    },
  ])('choosing $what shows its sentence and adds nothing', async ({ file, sentence }) => {
    const blank = { data: new Uint8ClampedArray(32 * 32 * 4).fill(255), width: 32, height: 32 };
    const { root, ops } = await screen(ready(), async () => blank as ImageData);
    await until(() => pageText(root).includes('Add accounts'), 'the screen');
    await click(button(root, 'Add accounts'));
    await choose(root, file);
    await until(() => problemOf(root) !== null, 'the problem');
    expect(problemOf(root)).toBe(sentence);
    expect(root.querySelector('.codes-found')).toBeNull();
    expect(ops.save).not.toHaveBeenCalled();
  });

  it('a chosen picture with a code lists its account', async () => {
    const { root } = await screen(
      ready(),
      async () =>
        qrPixels('otpauth://totp/Zed:zed?secret=ONSWG4TFORZXG5DS&issuer=Zed') as ImageData,
    );
    await until(() => pageText(root).includes('Add accounts'), 'the screen');
    await click(button(root, 'Add accounts'));
    await choose(root, new File(['x'], 'code.png', { type: 'image/png' }));
    await until(() => pageText(root).includes('Found 1 new account'), 'the found list');
    expect(pageText(root)).toContain('Name for Zed');
  });

  it('a picture chosen while the first visit still makes the vault is read and added there', async () => {
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    const { root, client, ops } = await screen(
      { vaults: [], folders: [], items: [] },
      async () =>
        qrPixels('otpauth://totp/Zed:zed?secret=ONSWG4TFORZXG5DS&issuer=Zed') as ImageData,
    );
    client.sync.mockImplementation(async () => {
      await held;
      return {};
    });
    await until(() => client.ensureBaseList.mock.calls.length > 0, 'the new vault');
    await click(button(root, 'Add accounts'));
    await choose(root, new File(['x'], 'code.png', { type: 'image/png' }));
    await until(() => pageText(root).includes('Found 1 new account'), 'the found list');
    // "Add" waits for the vault, then puts the account in its folder.
    await submit(button(root, 'Add 1'));
    expect(ops.save).not.toHaveBeenCalled();
    release();
    await until(() => pageText(root).includes('Added 1 account'), 'the account added');
    expect(ops.save.mock.calls[0]![0]).toMatchObject({ id: 'top' });
    expect(problemOf(root)).toBeNull();
  });

  it('copies the code, reports the copy and names it', async () => {
    await controller(ready());
    const row = model.rows[0]!;
    await act(() => model.copyCode(row, '123456'));
    expect(clipboard.writeText).toHaveBeenCalledWith('123456');
    expect(itemEvent).toHaveBeenCalledWith('item.copy', 'a', 'totp');
    expect(model.notice).toBe('Copied the code for Alpha.');
    clipboard.writeText.mockRejectedValueOnce(new Error('refused'));
    await act(() => model.copyCode(row, '123456'));
    expect(model.notice).toBe('This browser would not let Tessalock use the clipboard.');
  });

  it('stars, unstars and renames', async () => {
    const { ops } = await controller(ready());
    await act(() => model.showAll());
    const bravo = () => model.rows.find((row) => row.id === 'b')!;
    await act(() => model.toggleFavourite(bravo()));
    expect(model.notice).toBe('Bravo is a favourite. It shows on the Codes home page.');
    await act(() => model.toggleFavourite(bravo()));
    expect(model.notice).toBe('Bravo is no longer a favourite.');
    await act(() => model.rename(bravo(), '   '));
    expect(ops.save).toHaveBeenCalledTimes(2);
    await act(() => model.rename(bravo(), '  Bank  '));
    expect(model.notice).toBe('Renamed to Bank.');
    expect(bravo().item.value.title).toBe('Bank');
    expect((bravo().item.value as { totp?: string }).totp).toBe(uriOf(1));
  });

  it.each([
    { ids: ['b'], to: 'work', moved: 0, notice: null },
    { ids: ['a', 'b'], to: 'work', moved: 1, notice: 'Moved 1 code to Work.' },
    { ids: ['a', 'b'], to: 'team', moved: 2, notice: 'Moved 2 codes to Work › Team.' },
  ])('moving $ids to $to moves $moved', async ({ ids, to, moved, notice }) => {
    const { ops } = await controller(ready());
    await act(() => model.moveTo(to, ids));
    expect(ops.move).toHaveBeenCalledTimes(moved);
    expect(model.notice).toBe(notice);
  });

  it('moves a code with files through the move that copies them', async () => {
    const world = ready();
    const files = [{ fileId: 'f1', name: 'backup.png', type: 'image/png', size: 3 }];
    world.items.push(code('d', 'top', 'Delta', uriOf(0, '&x=1'), { attachments: files }));
    const { ops } = await controller(world);
    await act(() => model.moveTo('work', ['d']));
    const [from, item, to] = ops.move.mock.calls[0]!;
    expect([from.id, from.key, to.id, to.key]).toEqual(['top', key, 'work', key]);
    expect(item.value.attachments).toEqual(files);
    expect(world.items.some((one) => one.id === 'd')).toBe(false);
  });

  it.each([
    { inside: null, made: 'top folder of the vault' },
    { inside: 'work', made: 'shared subfolder' },
  ])('a new folder inside $inside is a $made and is shown', async ({ inside }) => {
    const { client, ops } = await controller(ready());
    await act(() => model.showFolder(inside));
    await act(() => model.createFolder(' Bank '));
    if (inside) {
      expect(ops.createSublist).toHaveBeenCalled();
      expect(ops.createSublist.mock.calls[0]![1].id).toBe(inside);
    } else {
      expect(client.createFolder).toHaveBeenCalledWith({
        vaultId: 'codes',
        name: 'Bank',
        kind: 'list',
      });
    }
    expect(model.data!.folders.find((one) => one.id === model.viewing)?.name).toBe('Bank');
  });
});

describe('the codes over time', () => {
  afterEach(() => vi.useRealTimers());

  it('draws a bounded number of many codes, makes each once per period and ticks only the countdowns', async () => {
    const count = 2_000;
    // Half a second into a 30-second period.
    const start = 1_800_000_000_000 + 500;
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'], now: start });
    const world: World = {
      vaults: [vault('codes')],
      folders: [folder('top', 'Codes')],
      items: Array.from({ length: count }, (_, n) =>
        code(`c${n}`, 'top', `Account ${String(n).padStart(4, '0')}`, secret(n % 3)),
      ),
    };
    const { root } = await screen(world);
    await until(() => pageText(root).includes(`All (${count})`), 'the codes');
    await click(button(root, `All (${count})`));
    const cards = () => [...root.querySelectorAll<HTMLElement>('.codes-list .code-row')];
    const drawn = cards().length;
    expect(drawn).toBeGreaterThan(0);
    expect(drawn).toBeLessThan(100);
    expect(cards()[0]!.getAttribute('aria-setsize')).toBe(String(count));
    expect(cards().map((card) => card.getAttribute('aria-posinset'))).toEqual(
      cards().map((_, index) => String(index + 1)),
    );
    const digits = () => cards().map((card) => card.querySelector('.code-digits')!.textContent);
    const left = () => root.querySelector('.code-ring title')!.textContent;
    const first = digits();
    expect(left()).toBe('30 seconds left');

    const records: MutationRecord[] = [];
    const changed = new MutationObserver((found) => records.push(...found));
    changed.observe(root.querySelector('.codes-list')!, {
      subtree: true,
      childList: true,
      characterData: true,
      attributes: true,
    });
    vi.mocked(hmac).mockClear();
    const tick = () => act(() => vi.advanceTimersByTime(1000));
    await tick();
    expect(left()).toBe('29 seconds left');
    await until(() => records.length > 0, 'the changes of the tick');
    const touched = records.map((record) => {
      const node = record.target;
      return (node instanceof Element ? node : node.parentElement)?.closest('.code-ring');
    });
    expect(touched.length).toBeGreaterThan(0);
    expect(touched.every(Boolean)).toBe(true);
    expect(digits()).toEqual(first);

    for (let second = 1; second < 60; second++) await tick();
    // Two periods turned: each drawn code made again twice, and no more.
    expect(hmac).toHaveBeenCalledTimes(drawn * 2);
    expect(digits()).not.toEqual(first);
    changed.disconnect();
  });
});

async function choose(root: HTMLElement, file: File) {
  const input = root.querySelector<HTMLInputElement>('input[type="file"]')!;
  Object.defineProperty(input, 'files', { value: [file], configurable: true });
  await act(() => input.dispatchEvent(new Event('change', { bubbles: true })));
}
