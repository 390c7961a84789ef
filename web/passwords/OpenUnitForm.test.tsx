// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { AppContext, idleAppContext } from '../pageKit/AppContext';
import { PASSWORD, testAccount } from '../account/testing';
import type { AccountInfo, Session } from '../core/account';
import { fastKdf, weak } from '../core/crypto/testing';
import { fakeVaultService } from '../core/sync/testing';
import { clientOf, keyPair, login } from '../core/vault/testing';
import {
  field,
  mount,
  problemOf,
  queryButton,
  submit,
  type,
  unmountAll,
  until,
} from '../ui/testing';
import { OpenUnitForm, WRONG_MASTER_PASSWORD, WRONG_VAULT_PASSWORD } from './OpenUnitForm';

let info: AccountInfo;
let vmk: Uint8Array;
beforeAll(async () => ({ info, vmk } = await testAccount()));
afterEach(unmountAll);

/** A real vault client of the test account: "Home" opens with the master password, "Safe" with its own. */
async function client() {
  const service = fakeVaultService();
  const home = await service.addPersonalVault(vmk, 'home', 'Home');
  await service.addFolder(home, 'list', 'home', 'List');
  await service.addItem(home, 'bank', 'list', login('Bank'));
  await service.addLockedVault(vmk, 'safe', 'Safe', 'open sesame', fastKdf, weak);
  const made = await clientOf(service, { vmk, keyPair });
  await made.client.sync();
  return made.client;
}

async function form(unitId: string, { cancel = false } = {}) {
  const vaults = await client();
  if (unitId === 'home') await vaults.closeUnit('home');
  const app = {
    ...idleAppContext(),
    session: { me: info, vmk, keyPair } as unknown as Session,
    bumpLock: vi.fn(),
    lockAll: vi.fn(),
  };
  const opened = vi.fn();
  const onCancel = vi.fn();
  const unit = vaults.units.find((candidate) => candidate.id === unitId)!;
  const page = await mount(
    <AppContext.Provider value={app}>
      <OpenUnitForm
        unit={unit}
        client={vaults}
        onOpened={opened}
        {...(cancel ? { onCancel } : {})}
      />
    </AppContext.Provider>,
  );
  const attempt = async (label: string, password: string) => {
    await type(field(page, label), password);
    await submit(page.querySelector('form')!);
    await until(() => queryButton(page, 'Open')?.disabled === false);
  };
  return { vaults, app, opened, onCancel, page, attempt };
}

const isOpen = (vaults: Awaited<ReturnType<typeof client>>, id: string) =>
  vaults.units.find((unit) => unit.id === id)?.closed === false;

describe('OpenUnitForm', () => {
  it('opens a vault with its own password after a wrong one', async () => {
    const { vaults, app, opened, page, attempt } = await form('safe');
    const input = field(page, 'Vault password');
    expect(input.getAttribute('autocomplete')).toBe('new-password');
    expect(input.getAttribute('data-bwignore')).toBe('true');
    expect(queryButton(page, 'Cancel')).toBeUndefined();

    await attempt('Vault password', 'nope');
    expect(problemOf(page)).toBe(WRONG_VAULT_PASSWORD);
    expect(field(page, 'Vault password').value).toBe('');
    expect(opened).not.toHaveBeenCalled();

    await attempt('Vault password', 'open sesame');
    expect(opened).toHaveBeenCalledTimes(1);
    expect(app.bumpLock).toHaveBeenCalledTimes(1);
    expect(isOpen(vaults, 'safe')).toBe(true);
  });

  it('opens a closed unit with the master password', async () => {
    const { vaults, opened, attempt, page } = await form('home', { cancel: true });
    expect(queryButton(page, 'Cancel')).toBeDefined();
    await attempt('Master password', PASSWORD);
    expect(opened).toHaveBeenCalledTimes(1);
    expect(isOpen(vaults, 'home')).toBe(true);
  });

  it('counts wrong master passwords; the fifth locks everything', async () => {
    const { app, opened, page, attempt } = await form('home');
    for (let wrong = 1; wrong <= 4; wrong++) {
      await attempt('Master password', `wrong ${wrong}`);
      expect(problemOf(page)).toBe(WRONG_MASTER_PASSWORD);
    }
    expect(app.lockAll).not.toHaveBeenCalled();
    await attempt('Master password', 'wrong 5');
    expect(app.lockAll).toHaveBeenCalledTimes(1);
    expect(opened).not.toHaveBeenCalled();
  });

  it('shows the sentence of a failure', async () => {
    const { vaults, page, attempt } = await form('safe');
    vi.spyOn(vaults, 'openUnit').mockRejectedValue({ status: 0, code: 'network' });
    await attempt('Vault password', 'open sesame');
    expect(problemOf(page)).toBeTruthy();
    expect(problemOf(page)).not.toBe(WRONG_VAULT_PASSWORD);
  });
});
