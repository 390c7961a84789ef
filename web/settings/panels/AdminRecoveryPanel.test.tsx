// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AppContext, idleAppContext } from '../../pageKit/AppContext';
import type { BusinessState } from '../../pageKit/businessState';
import type { Session } from '../../core/account';
import type { CookieClient } from '../../core/api';
import { button, click, mount, pageText, problemOf, unmountAll, until } from '../../ui/testing';
import { AdminRecoveryPanel } from './AdminRecoveryPanel';
import { OrganisationPanel, policyProblemTexts } from './OrganisationPanel';

const recovery = vi.hoisted(() => ({
  enrolRecovery: vi.fn<() => Promise<void>>(),
  leaveRecovery: vi.fn<() => Promise<void>>(),
}));
vi.mock('../../core/recovery', () => recovery);
const reloaded = vi.hoisted(() => ({ loadBusiness: vi.fn() }));
vi.mock('../../organisations/loadBusiness', () => reloaded);

afterEach(async () => {
  await unmountAll();
  vi.clearAllMocks();
});

const session = { me: { id: 'ann' } } as unknown as Session;
const show = (business: BusinessState | null, setBusiness = () => {}) =>
  mount(
    <AppContext.Provider
      value={{
        ...idleAppContext({} as CookieClient),
        session,
        business,
        setBusiness,
      }}
    >
      <OrganisationPanel />
      <AdminRecoveryPanel />
    </AppContext.Provider>,
  );

const policy = {
  version: 4,
  minLength: 20,
  clipClearSeconds: 45,
  hibp: false,
  exportAllowed: false,
  masterPasswordMinScore: 3,
};

describe('OrganisationPanel', () => {
  it('stays hidden outside an organisation', async () => {
    const root = await show({ tenant: null, recovery: null });
    expect(root.innerHTML).toBe('');
  });

  it('lists the policy that applies, with the reason a served one was not taken', async () => {
    const root = await show({
      tenant: {},
      policy: { policy, source: 'pinned', problem: 'rollback' },
    });
    expect(problemOf(root)).toBe(policyProblemTexts.rollback);
    expect([...root.querySelectorAll('li')].map((item) => item.textContent)).toEqual([
      'Policy version 4, signed by your organisation.',
      'Generated passwords have at least 20 characters.',
      'The clipboard is cleared 45 seconds after a copy.',
      'Checking passwords against known breaches is turned off.',
      'Exporting vaults is turned off.',
      'A new master password needs strength 3 of 4.',
    ]);
  });

  it('says when there is no policy', async () => {
    const root = await show({ tenant: {}, policy: { policy, source: 'none' } });
    expect(pageText(root)).toBe('OrganisationYour organisation has not set a policy.');
  });
});

describe('AdminRecoveryPanel', () => {
  it('says so when the recovery key is not signed by the organisation', async () => {
    recovery.enrolRecovery.mockRejectedValue(
      Object.assign(new Error('Signature does not match'), { code: 'BAD_SIGNATURE' }),
    );
    const root = await show({ recovery: { available: true, enrolled: false } });
    await click(button(root, 'I agree'));
    await until(() => problemOf(root) !== null);
    expect(problemOf(root)).toBe(
      'The recovery key Tessalock is showing is not signed by your organisation, so nothing was sent. Tell an admin.',
    );
    expect(reloaded.loadBusiness).not.toHaveBeenCalled();
    expect(button(root, 'I agree').disabled).toBe(false);
  });

  it('withdraws, then takes the business state loaded again', async () => {
    const next = { recovery: { available: true, enrolled: false } };
    reloaded.loadBusiness.mockResolvedValue(next);
    recovery.leaveRecovery.mockResolvedValue();
    const setBusiness = vi.fn();
    const root = await show({ recovery: { available: true, enrolled: true } }, setBusiness);
    await click(button(root, 'Withdraw my agreement'));
    await until(() => setBusiness.mock.calls.length === 1);
    expect(setBusiness).toHaveBeenCalledWith(next);
  });
});
