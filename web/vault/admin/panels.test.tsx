// @vitest-environment happy-dom
import type { ComponentChildren } from 'preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppContext, idleAppContext } from '../../pageKit/AppContext';
import { ApiError, type CookieClient } from '../../core/api';
import type { Session } from '../../core/account';
import * as operations from '../../core/operations';
import {
  button,
  click,
  field,
  mount,
  pageText,
  problemOf,
  submit,
  type,
  unmountAll,
  until,
} from '../../ui/testing';
import type { PageVault } from '../page/seams';
import { DeleteVaultPanel } from './DeleteVaultPanel';
import { SelfDestructPanel } from './SelfDestructPanel';
import { VaultPasswordMenu } from './VaultPasswordMenu';

vi.mock('../../core/operations', async (original) => ({
  ...(await original<typeof import('../../core/operations')>()),
  setVaultPassword: vi.fn(),
  changeVaultPassword: vi.fn(),
  removeVaultPassword: vi.fn(),
  setDestroyAfter: vi.fn(),
}));

const http = {} as CookieClient;
const session = { vmk: new Uint8Array(32) } as unknown as Session;
const vault: PageVault = {
  id: 'abcdef0123456789',
  kind: 'personal',
  role: 'owner',
  keyVersion: 1,
  key: new Uint8Array(32),
  name: 'Secrets',
  readOnly: false,
};

const run = async <T,>(action: () => Promise<T>): Promise<T | undefined> => {
  try {
    return await action();
  } catch (failure) {
    ran.failures.push(failure);
    return undefined;
  }
};
const ran = { failures: [] as unknown[] };

const withApp = (children: ComponentChildren) => (
  <AppContext.Provider value={{ ...idleAppContext(http), session }}>{children}</AppContext.Provider>
);

beforeEach(() => {
  ran.failures = [];
  vi.mocked(operations.setVaultPassword).mockReset();
  vi.mocked(operations.changeVaultPassword).mockReset();
  vi.mocked(operations.removeVaultPassword).mockReset();
  vi.mocked(operations.setDestroyAfter).mockReset();
});
afterEach(unmountAll);

describe('VaultPasswordMenu', () => {
  const open = (one: PageVault, onChanged = vi.fn(), onClose = vi.fn()) =>
    mount(
      withApp(
        <VaultPasswordMenu
          vault={one}
          run={run}
          busy={false}
          onChanged={onChanged}
          onClose={onClose}
        />,
      ),
    );

  it.each([
    [
      'other',
      'other',
      false,
      'Tick the box to say you understand there is no way to recover this password.',
    ],
    ['one', 'two', true, 'The two entries do not match.'],
  ])('checks %s / %s (ticked %s) before sending', async (first, second, tick, line) => {
    const root = await open(vault);
    await type(field(root, 'Vault password'), first);
    await type(field(root, 'Type it again'), second);
    if (tick) await click(root.querySelector<HTMLInputElement>('input[type=checkbox]')!);
    await submit(button(root, 'Set vault password'));
    expect(problemOf(root)).toBe(line);
    expect(operations.setVaultPassword).not.toHaveBeenCalled();
  });

  it('sets a password, then shows the menu of a vault with its own password', async () => {
    const onChanged = vi.fn();
    vi.mocked(operations.setVaultPassword).mockResolvedValue({ ...vault, locked: true });
    const root = await open(vault, onChanged);
    expect(pageText(root)).toContain('If you forget it, nobody can open the vault');
    await type(field(root, 'Vault password'), 'pass phrase');
    await type(field(root, 'Type it again'), 'pass phrase');
    await click(root.querySelector<HTMLInputElement>('input[type=checkbox]')!);
    await submit(button(root, 'Set vault password'));
    await until(() => pageText(root).includes('Vault password set.'));
    expect(operations.setVaultPassword).toHaveBeenCalledWith(http, session, vault, 'pass phrase');
    expect(onChanged).toHaveBeenCalledWith(expect.objectContaining({ locked: true }));
    expect(pageText(root)).toContain('“Secrets” has its own password.');
  });

  it('says so when the current password is wrong, and keeps other failures for the page', async () => {
    const locked = { ...vault, locked: true };
    const onChanged = vi.fn();
    vi.mocked(operations.removeVaultPassword).mockRejectedValueOnce(
      new ApiError(403, 'wrong_vault_password'),
    );
    const root = await open(locked, onChanged);
    await click(button(root, 'Remove vault password'));
    const current = field(root, 'Current vault password');
    expect(current.autocomplete).toBe('new-password');
    expect(current.getAttribute('data-1p-ignore')).toBe('true');
    await type(current, 'nope');
    await submit(button(root, 'Remove vault password'));
    await until(() => problemOf(root) === 'That is not the current vault password.');
    expect(ran.failures).toEqual([]);

    vi.mocked(operations.removeVaultPassword).mockRejectedValueOnce(new ApiError(500, 'boom'));
    await submit(button(root, 'Remove vault password'));
    await until(() => ran.failures.length === 1);
    expect(onChanged).not.toHaveBeenCalled();
  });

  it('cancels back to the menu when the vault has its own password, else closes', async () => {
    const onClose = vi.fn();
    let root = await open({ ...vault, locked: true }, vi.fn(), onClose);
    await click(button(root, 'Change vault password'));
    await click(button(root, 'Cancel'));
    expect(pageText(root)).toContain('Remove vault password');
    expect(onClose).not.toHaveBeenCalled();
    await unmountAll();
    root = await open(vault, vi.fn(), onClose);
    await click(button(root, 'Cancel'));
    expect(onClose).toHaveBeenCalled();
  });
});

describe('SelfDestructPanel', () => {
  const open = (one: PageVault, onChanged = vi.fn()) =>
    mount(
      withApp(
        <SelfDestructPanel
          vault={one}
          run={run}
          busy={false}
          onChanged={onChanged}
          onClose={vi.fn()}
        />,
      ),
    );

  it('proposes a day from now and sends the local time as UTC once the name is typed', async () => {
    vi.mocked(operations.setDestroyAfter).mockImplementation(async (_h, one) => one);
    const before = Date.now();
    const root = await open(vault);
    const when = field(root, 'Destroy after');
    const proposed = new Date(when.value).getTime();
    expect(proposed).toBeGreaterThan(before + 24 * 3600_000 - 120_000);
    expect(proposed).toBeLessThan(before + 24 * 3600_000 + 60_000);

    await type(when, '2031-05-06T07:08');
    const confirm = field(root, 'Type the vault’s name to confirm');
    for (const text of ['Secrets ', '', 'secrets'])
      expect((await type(confirm, text), button(root, 'Set self-destruct').disabled)).toBe(true);
    await type(confirm, 'Secrets');
    expect(button(root, 'Set self-destruct').disabled).toBe(false);
    await submit(button(root, 'Set self-destruct'));
    await until(() => vi.mocked(operations.setDestroyAfter).mock.calls.length === 1);
    const [, , at, grace] = vi.mocked(operations.setDestroyAfter).mock.calls[0]!;
    expect((at as Date).toISOString()).toBe(new Date(2031, 4, 6, 7, 8).toISOString());
    expect(grace).toBe(0);
    await until(() => confirm.value === '');
  });

  it('shows the countdown and the set time, and cancels with at null and grace 0', async () => {
    const at = new Date(2031, 0, 2, 3, 4).toISOString();
    const onChanged = vi.fn();
    vi.mocked(operations.setDestroyAfter).mockResolvedValue({ ...vault, destroyAfter: null });
    const root = await open(
      { ...vault, destroyAfter: at, destroyGraceMinutes: 90, destroyPendingAt: at },
      onChanged,
    );
    expect(field(root, 'Destroy after').value).toBe('2031-01-02T03:04');
    expect(pageText(root)).toContain(
      `Countdown running: this vault is destroyed at ${new Date(at).toLocaleString()} unless you cancel.`,
    );
    expect(pageText(root)).toContain(
      `Set to destroy after ${new Date(at).toLocaleString()}, then 90 minutes to cancel once your keys are used.`,
    );
    await click(button(root, 'Cancel the self-destruct'));
    await until(() => onChanged.mock.calls.length === 1);
    expect(operations.setDestroyAfter).toHaveBeenCalledWith(http, expect.anything(), null, 0);
  });

  it('never enables for an empty confirmation of a vault without a readable name', async () => {
    const root = await open({ ...vault, name: '' });
    expect(button(root, 'Set self-destruct').disabled).toBe(true);
    await type(field(root, 'Type the vault’s name to confirm'), 'abcdef01');
    expect(button(root, 'Set self-destruct').disabled).toBe(false);
  });
});

describe('DeleteVaultPanel', () => {
  it.each([
    ['personal', false],
    ['shared', true],
  ] as const)(
    'a %s vault (shared sentence %s) deletes only on the exact name',
    async (kind, said) => {
      const onDelete = vi.fn();
      const root = await mount(
        <DeleteVaultPanel
          vault={{ ...vault, kind }}
          busy={false}
          onClose={vi.fn()}
          onDelete={onDelete}
        />,
      );
      expect(pageText(root).includes('Everyone it is shared with loses it too.')).toBe(said);
      const confirm = field(root, 'Type the vault’s name to confirm');
      await type(confirm, 'Secrets ');
      expect(button(root, 'Delete this vault for good').disabled).toBe(true);
      await submit(confirm);
      expect(onDelete).not.toHaveBeenCalled();
      await type(confirm, 'Secrets');
      await click(button(root, 'Delete this vault for good'));
      expect(onDelete).toHaveBeenCalledTimes(1);
    },
  );

  it('asks for the start of the id when the name could not be read', async () => {
    const root = await mount(
      <DeleteVaultPanel
        vault={{ ...vault, name: '' }}
        busy={false}
        onClose={vi.fn()}
        onDelete={vi.fn()}
      />,
    );
    expect(button(root, 'Delete this vault for good').disabled).toBe(true);
    await type(field(root, 'Type the vault’s name to confirm'), 'abcdef01');
    expect(button(root, 'Delete this vault for good').disabled).toBe(false);
  });
});
