// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { AppContext, idleAppContext } from '../app/AppContext';
import type { Session } from '../core/account';
import { ApiError, type CookieClient } from '../core/api';
import type { HouseholdInvite, HouseholdMember } from '../core/household';
import {
  button,
  field,
  mount,
  pageText,
  problemOf,
  submit,
  type,
  unmountAll,
  until,
} from '../ui/testing';
import { HouseholdPanel } from './HouseholdPanel';

afterEach(unmountAll);

const ann: HouseholdMember = { id: 'ann', email: 'ann@example.com', role: 'admin', pending: false };
const bo: HouseholdMember = { id: 'bo', email: 'bo@example.com', role: 'member', pending: true };

/** A fake service that keeps invitations and members as the real one would, and logs calls. */
function fakeService(role: string, waiting: HouseholdInvite[]) {
  const calls: string[] = [];
  let invites = waiting;
  const members = [ann, bo];
  const http = {
    get: async (path: string) => {
      calls.push(`GET ${path}`);
      if (path === '/api/invites') return invites;
      if (role !== 'admin') throw new ApiError(403, 'admin_only', {});
      return members;
    },
    post: async (path: string, body: { email: string; role: HouseholdInvite['role'] }) => {
      calls.push(`POST ${path} ${body.email} ${body.role}`);
      if (body.email === 'taken@example.com') throw new ApiError(409, 'already_invited', {});
      // The service answers the address as it keeps it.
      const made = {
        id: `i${invites.length}`,
        email: body.email.toLowerCase(),
        role: body.role,
        expiresAt: '2026-12-24T10:00:00.000Z',
      };
      invites = [...invites, made];
      return made;
    },
    put: async (path: string, body: { role: string }) => {
      calls.push(`PUT ${path} ${body.role}`);
      return {};
    },
    del: async (path: string) => {
      calls.push(`DELETE ${path}`);
      invites = invites.filter((open) => !path.endsWith(`/${open.id}`));
      return {};
    },
  } as unknown as CookieClient;
  return { http, calls };
}

async function panel(role: string, { id = 'ann', waiting = [] as HouseholdInvite[] } = {}) {
  const service = fakeService(role, waiting);
  const session = { me: { id, email: `${id}@example.com`, role } } as Session;
  const root = await mount(
    <AppContext.Provider value={{ ...idleAppContext(service.http), session }}>
      <HouseholdPanel />
    </AppContext.Provider>,
  );
  return { root, ...service };
}

const options = (select: Element) =>
  [...select.querySelectorAll('option')].map((option) => option.textContent);

describe('HouseholdPanel', () => {
  it('shows a beneficiary nothing and asks the service nothing', async () => {
    const { root, calls } = await panel('beneficiary');
    expect(root.innerHTML).toBe('');
    expect(calls).toEqual([]);
  });

  it('lets a member invite beneficiaries only, without a member list', async () => {
    const { root, calls } = await panel('member');
    await until(() => calls.length === 1);
    expect(calls).toEqual(['GET /api/invites']);
    expect(options(field(root, 'As'))).toEqual([
      'Beneficiary: free; receives what is shared with them and what is left to them',
    ]);
    expect(pageText(root)).not.toContain('bo@example.com');
    expect(root.querySelector('[aria-label="Members"]')).toBeNull();
  });

  it('lists members for an admin, with a role select on every line but their own', async () => {
    const { root, calls } = await panel('admin');
    await until(() => pageText(root).includes('bo@example.com'));
    const lines = [...root.querySelectorAll('[aria-label="Members"] li')];
    expect(lines.map((line) => pageText(line.querySelector('span')!))).toEqual([
      'ann@example.com (admin, you)',
      "bo@example.com (hasn't finished signing up)",
    ]);
    expect(options(lines[1]!.querySelector('select')!)).toEqual(['admin', 'member', 'beneficiary']);
    expect(lines[0]!.querySelector('select')).toBeNull();
    expect(options(field(root, 'As'))).toEqual([
      'Member: a vault of their own',
      'Beneficiary: free; receives what is shared with them and what is left to them',
    ]);

    const select = root.querySelector<HTMLSelectElement>('[aria-label="Role of bo@example.com"]')!;
    select.value = 'beneficiary';
    select.dispatchEvent(new Event('change', { bubbles: true }));
    await until(() => calls.includes('PUT /api/members/bo/role beneficiary'));
    await until(() => calls.filter((call) => call === 'GET /api/members').length === 2);
  });

  it('sends an invitation, names the address the service returned, and withdraws it', async () => {
    const { root, calls } = await panel('admin');
    await until(() => calls.length === 2);
    const email = field(root, 'Invite by email');
    await type(email, ' Cy@Example.com ');
    await submit(email);
    await until(() => pageText(root).includes('Waiting to join'));
    expect(calls).toContain('POST /api/invites Cy@Example.com member');
    expect(root.querySelector('[role="status"]')?.textContent).toBe(
      'Invitation sent to cy@example.com. The link works once, for 7 days.',
    );
    expect(email.value).toBe('');
    expect(pageText(root.querySelector('#invite-i0')!)).toBe(
      'cy@example.com (member), until 24 Dec 2026',
    );

    await button(root, 'Withdraw').click();
    await until(() => !pageText(root).includes('Waiting to join'));
    expect(calls).toContain('DELETE /api/invites/i0');
    expect(root.querySelector('[role="status"]')).toBeNull();
  });

  it('offers a member "Withdraw" only on the invitations they sent', async () => {
    const invite = (id: string, invitedBy: string): HouseholdInvite => ({
      id,
      email: `${id}@example.com`,
      role: 'beneficiary',
      expiresAt: '2026-12-24T10:00:00.000Z',
      invitedBy,
    });
    const { root } = await panel('member', {
      id: 'bo',
      waiting: [invite('by-admin', 'ann'), invite('by-bo', 'bo')],
    });
    await until(() => pageText(root).includes('Waiting to join'));
    const withdrawable = [...root.querySelectorAll('.household-list li')]
      .filter((line) => line.querySelector('button')?.textContent === 'Withdraw')
      .map((line) => line.querySelector('span')!.id);
    expect(withdrawable).toEqual(['invite-by-bo']);
  });

  it("shows the service's refusal in the problem line", async () => {
    const { root, calls } = await panel('admin');
    await until(() => calls.length === 2);
    await type(field(root, 'Invite by email'), 'taken@example.com');
    await submit(field(root, 'Invite by email'));
    await until(() => problemOf(root) !== null);
    expect(problemOf(root)).toBe(
      'That address already has an invitation waiting. Withdraw it first to send a new one.',
    );
    expect(field(root, 'Invite by email').value).toBe('taken@example.com');
  });
});
