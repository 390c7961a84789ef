// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { AppContext, idleAppContext } from '../pageKit/AppContext';
import type { BusinessState } from '../pageKit/businessState';
import type { Session } from '../core/account';
import { ApiError } from '../core/api';
import { answeringClient } from '../core/api/testing';
import { b64uEncode, createTenantSigningKey, type SignKeyPair } from '../core/crypto';
import { normalisePolicy, type Business } from '../core/organisations';
import {
  button,
  click,
  mount,
  pageText,
  problemOf,
  queryButton,
  type,
  unmountAll,
  until,
} from '../ui/testing';
import { signedInSession } from '../account/testing';
import { BusinessScreen } from './BusinessScreen';

afterEach(unmountAll);

let session: Session;
let signing: SignKeyPair;
let signPublicKey: string;
beforeAll(async () => {
  session = await signedInSession('admin');
  signing = (await createTenantSigningKey({})).keyPair;
  signPublicKey = await b64uEncode(signing.publicKey);
});

const business = (extra: Partial<Business> = {}): Business => ({
  tenant: {
    tenantId: 'org-1',
    signPublicKey,
    keyChanged: false,
    pin: { signPublicKey, policy: null },
  },
  policy: { policy: normalisePolicy(undefined), source: 'none' },
  signing,
  signingProblem: null,
  recovery: null,
  ...extra,
});

const members = [
  { id: 'me', email: 'me@example.com', role: 'admin', publicKey: 'k', certificate: null },
  { id: 'bo', email: 'bo@example.com', role: 'member', publicKey: 'k', signPublicKey: 's' },
  { id: 'cy', email: 'cy@example.com', role: 'beneficiary', publicKey: 'k', recovery: true },
];

function screen(state: Business | null, served: Record<string, unknown> = {}, role = 'admin') {
  const sent: { method: string; path: string; body?: unknown }[] = [];
  const answers: Record<string, unknown> = {
    '/api/tenant/members': members,
    '/api/groups': [{ id: 'g1', name: 'Ops', members: ['bo', 'gone'] }],
    '/api/tenant/audit': [],
    ...served,
  };
  const answer = async (method: string, path: string, body?: unknown) => {
    sent.push({ method, path, body });
    if (path in answers) return answers[`${method} ${path}`] ?? answers[path];
    if (`${method} ${path}` in answers) return answers[`${method} ${path}`];
    throw new ApiError(404, 'not_found');
  };
  const http = answeringClient(answer);
  let stored: BusinessState | null = state;
  const you = { ...session, me: { ...session.me, role } } as Session;
  return {
    sent,
    stored: () => stored,
    root: mount(
      <AppContext.Provider
        value={{
          ...idleAppContext(http),
          session: you,
          business: state,
          setBusiness: (next) => void (stored = next),
        }}
      >
        <BusinessScreen />
      </AppContext.Provider>,
    ),
  };
}

describe('BusinessScreen', () => {
  it.each([
    ['a member', business(), 'member', 'Only an admin can change these settings.'],
    ['an admin before the state loads', null, 'admin', 'Loading…'],
  ])('shows %s only one line', async (_, state, role, line) => {
    const page = await screen(state, {}, role).root;
    expect(pageText(page)).toContain(line);
    expect(pageText(page)).not.toContain('Members');
  });

  it('shows why the state did not load, and loads it again on "Try again"', async () => {
    const reloadBusiness = vi.fn();
    const page = await mount(
      <AppContext.Provider
        value={{
          ...idleAppContext(),
          session: { ...session, me: { ...session.me, role: 'admin' } } as Session,
          businessProblem: 'No connection.',
          reloadBusiness,
        }}
      >
        <BusinessScreen />
      </AppContext.Provider>,
    );
    expect(problemOf(page)).toBe('No connection.');
    expect(pageText(page)).not.toContain('Loading…');
    await click(button(page, 'Try again'));
    expect(reloadBusiness).toHaveBeenCalledTimes(1);
  });

  it('offers set-up outside an organisation, and only the problem when the key changed', async () => {
    const setUp = await screen(business({ tenant: null })).root;
    expect(pageText(setUp)).toContain('Business features give your organisation a key of its own.');
    expect(pageText(setUp)).toContain('A household does not need this.');
    expect(button(setUp, 'Set up business features')).toBeTruthy();
    await unmountAll();

    const changed = business();
    changed.tenant = { ...changed.tenant!, keyChanged: true };
    const page = await screen(changed).root;
    expect(pageText(page)).toContain(
      'The organisation key Tessalock is showing is not the one this account trusted before.',
    );
    expect(pageText(page)).not.toContain('Members');
  });

  it('lists members with their badges; without the signing key it can look but not sign', async () => {
    const page = await screen(business({ signing: null, signingProblem: 'key_mismatch' })).root;
    await until(() => pageText(page).includes('bo@example.com (member)'));
    const text = pageText(page);
    expect(text).toContain(
      'This account does not hold the organisation key, so it can look but not sign.',
    );
    expect(text).toContain('me@example.com (admin) waiting to sign in');
    expect(text).toContain('bo@example.com (member) not certified');
    expect(text).toContain('cy@example.com (beneficiary) waiting to sign in recovery on');
    expect(text).toContain('None set yet.');
    expect(button(page, 'Save policy').disabled).toBe(true);
    expect(queryButton(page, 'Certify 3 members')).toBeUndefined();
    // The user has no "Offboard" of their own.
    expect(page.querySelectorAll('[aria-label^="Offboard "]')).toHaveLength(2);
  });

  it('offboards after asking, and tells what happened', async () => {
    const { root } = screen(business(), {
      'POST /api/tenant/members/bo/offboard': { devices: 2, folders: [], vaults: [] },
    });
    const page = await root;
    await until(() => pageText(page).includes('Certify 3 members'));
    await click(page.querySelector<HTMLButtonElement>('[aria-label="Offboard bo@example.com"]')!);
    expect(pageText(page)).toContain(
      'Offboard bo@example.com? Their shares, groups, shared vaults and devices go; their own vault stays theirs.',
    );
    await click(button(page, 'Keep'));
    expect(queryButton(page, 'Yes, offboard')).toBeUndefined();
    await click(page.querySelector<HTMLButtonElement>('[aria-label="Offboard bo@example.com"]')!);
    await click(button(page, 'Yes, offboard'));
    await until(() =>
      pageText(page).includes('bo@example.com was offboarded and 2 devices removed.'),
    );
  });

  it('saves the edited policy signed, with an emptied device limit as none', async () => {
    const { root, sent, stored } = screen(business(), {
      'PUT /api/tenant/policy': {},
      '/api/tenant/policy': {},
      '/api/tenant/keys': {},
    });
    const page = await root;
    const limit = [...page.querySelectorAll('label')].find((label) =>
      label.textContent?.startsWith('Most devices per member'),
    )!;
    await type(page.querySelector<HTMLInputElement>(`#${CSS.escape(limit.htmlFor)}`)!, '');
    await click(button(page, 'Save policy'));
    await until(() => pageText(page).includes('Policy saved and signed.'));
    const put = sent.find((request) => request.method === 'PUT')!;
    expect(put.body).toMatchObject({ policy: { version: 1, maxDevices: null } });
    expect(stored()).not.toBeNull();
  });

  it('shows groups by e-mail, offers only members outside the group, and tells of lost access', async () => {
    const { root } = screen(business(), {
      'DELETE /api/groups/g1/members/bo': { folders: ['f1', 'f2'] },
    });
    const page = await root;
    await until(
      () =>
        pageText(page).includes('Add to Ops') && pageText(page).includes('bo@example.com Remove'),
    );
    const group = page.querySelector('.business-group')!;
    expect([...group.querySelectorAll('li')].map((item) => pageText(item))).toEqual([
      'bo@example.com Remove',
      'gone Remove',
    ]);
    const options = [...page.querySelectorAll('option')].map((option) => option.textContent);
    expect(options).toEqual(['Choose someone…', 'me@example.com']);
    await click(
      page.querySelector<HTMLButtonElement>('[aria-label="Remove bo@example.com from Ops"]')!,
    );
    await until(() => pageText(page).includes('Access to 2 shared folders was removed.'));
  });

  it('shows the team activity, and "Older" only after a full page', async () => {
    const full = Array.from({ length: 200 }, (_, n) => ({
      id: String(300 - n),
      at: '2026-12-07T09:05:00Z',
      actorId: 'bo',
      action: 'item.view',
      detail: { itemId: `item-${n}` },
    }));
    const { root, sent } = screen(business(), {
      '/api/tenant/audit': full,
      '/api/tenant/audit?before=101': [],
    });
    const page = await root;
    await until(() => queryButton(page, 'Older') !== undefined);
    await until(() => pageText(page).includes('bo@example.com viewed item item-0'));
    await click(button(page, 'Older'));
    await until(() => sent.some((request) => request.path === '/api/tenant/audit?before=101'));
    await until(() => queryButton(page, 'Older') === undefined);
    await unmountAll();

    const empty = await screen(business()).root;
    await until(() => pageText(empty).includes('Nothing yet.'));
  });
});

describe('Administrator recovery section', () => {
  const withRecovery = () =>
    business({
      tenant: {
        ...business().tenant!,
        recovery: { publicKey: 'A'.repeat(43), certificate: 'c' },
        sealed: { recovery: 'v1.AAAA' },
      },
    });
  const requests = [
    {
      id: 'r1',
      userId: 'cy',
      email: 'cy@example.com',
      state: 'keyed',
      sealedVmk: 'v1.A',
      requestPublicKey: 'A'.repeat(43),
    },
    {
      id: 'r2',
      userId: 'bo',
      email: 'bo@example.com',
      state: 'started',
      sealedVmk: 'v1.A',
      requestPublicKey: null,
    },
  ];

  it('explains itself while off and offers to turn it on', async () => {
    const page = await screen(business()).root;
    await until(() => pageText(page).includes('Administrator recovery'));
    expect(pageText(page)).toContain('Off. Turned on, each member is asked');
    expect(button(page, 'Turn on administrator recovery').disabled).toBe(false);
  });

  it('offers those who agreed, lists requests by state, and sends nothing for words that differ', async () => {
    const { root, sent } = screen(withRecovery(), { '/api/tenant/recovery/requests': requests });
    const page = await root;
    await until(() => pageText(page).includes('waiting for them to open the link'));
    const choice = page.querySelector<HTMLSelectElement>('select[aria-label="Recover"]')!;
    await until(() => choice.options.length > 1);
    expect([...choice.options].map((option) => option.text)).toEqual([
      'Choose someone…',
      'cy@example.com',
    ]);
    expect(button(page, 'Start recovery').disabled).toBe(true);
    const words = page.querySelector<HTMLInputElement>('input[autocomplete="off"]')!;
    await type(words, 'abandon abandon abandon abandon abandon abandon');
    await click(button(page, 'Unlock their account'));
    await until(() =>
      pageText(page).includes('Those words do not match the ones on their screen.'),
    );
    expect(sent.some((request) => request.path.endsWith('/answer'))).toBe(false);
  });

  it('asks before turning it off', async () => {
    const page = await screen(withRecovery(), { '/api/tenant/recovery/requests': [] }).root;
    await until(() => pageText(page).includes('Turn off administrator recovery'));
    await click(button(page, 'Turn off administrator recovery'));
    expect(pageText(page)).toContain('Turning it off deletes every member’s agreement');
    expect(queryButton(page, 'Yes, turn it off')).toBeTruthy();
  });
});
