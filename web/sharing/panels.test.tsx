// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { AppContext, idleAppContext } from '../pageKit/AppContext';
import type { Session } from '../core/account';
import { ApiError } from '../core/api';
import { answeringClient } from '../core/api/testing';
import {
  b64uEncode,
  contactPinKey,
  createTenantSigningKey,
  encryptJson,
  AD_LABELS,
  newBoxKeyPair,
  newSignKeyPair,
  signMemberCertificate,
  type SignKeyPair,
} from '../core/crypto';
import { errorMessage } from '../core/errors';
import * as operations from '../core/operations';
import type { LoadedTenant } from '../core/organisations';
import { safetyCode } from '../core/sharing';
import {
  button,
  click,
  field,
  mount,
  pageText,
  problemOf,
  queryButton,
  submit,
  type,
  unmountAll,
  until,
} from '../ui/testing';
import type { PageFolder, PageVault } from '../vault/page/seams';
import { signedInSession } from '../account/testing';
import { MembersPanel } from './MembersPanel';
import { SafetyCodePanel } from './SafetyCodePanel';
import { SharePanel, treeText } from './SharePanel';
import { useRun } from './useRun';

vi.mock('../core/operations', async (original) => ({
  ...(await original<typeof import('../core/operations')>()),
  listFolders: vi.fn(),
  reloadVault: vi.fn(),
}));

afterEach(async () => {
  await unmountAll();
  vi.clearAllMocks();
});

interface User {
  id: string;
  email: string;
  publicKey: string;
  signPublicKey?: string | null;
  certificate?: string | null;
}
interface Share {
  granteeId: string;
  email: string;
  publicKey: string;
  access: string;
  groupId: string | null;
}

let session: Session;
let organisation: SignKeyPair;
let tenant: LoadedTenant;
const users: Record<string, User> = {};
const publicKeyOf = async () => b64uEncode((await newBoxKeyPair()).publicKey);

beforeAll(async () => {
  session = await signedInSession('user');
  const made = await createTenantSigningKey({});
  organisation = made.keyPair;
  tenant = {
    tenantId: 'org-1',
    signPublicKey: made.publicKey,
    keyChanged: false,
    pin: { signPublicKey: made.publicKey, policy: null },
  } as unknown as LoadedTenant;
  const certified = async (id: string, email: string, signer: SignKeyPair) => {
    const keys = {
      publicKey: await publicKeyOf(),
      signPublicKey: await b64uEncode((await newSignKeyPair()).publicKey),
    };
    const certificate = await signMemberCertificate(signer, 'org-1', id, keys);
    return { id, email, ...keys, certificate };
  };
  users.bo = { id: 'bo', email: 'bo@example.com', publicKey: await publicKeyOf() };
  users.cy = await certified('cy', 'cy@example.com', organisation);
  users.di = await certified('di', 'di@example.com', await newSignKeyPair());
});

/** A service in memory: people, pins, the folder's shares, the vault's members. */
function fakeService() {
  const pins = new Map<string, string>();
  const shares = new Map<string, Share[]>();
  const members: { userId: string; email: string; publicKey: string; role: string }[] = [];
  const groups: { id: string; name: string; members: string[] }[] = [];
  const sent: { method: string; path: string; body?: unknown }[] = [];
  const failures = new Map<string, unknown>();
  const served = new Map<string, User>(Object.values(users).map((user) => [user.email, user]));
  const answer = async (method: string, path: string, body?: unknown): Promise<unknown> => {
    if (method !== 'GET') sent.push({ method, path, body });
    const failure = failures.get(`${method} ${path}`);
    if (failure) throw failure;
    let match: RegExpMatchArray | null;
    if (path === '/api/me/contacts')
      return { contacts: [...pins].map(([contactId, sealedPin]) => ({ contactId, sealedPin })) };
    if ((match = path.match(/^\/api\/me\/contacts\/(.+)$/))) {
      pins.set(decodeURIComponent(match[1]!), (body as { sealedPin: string }).sealedPin);
      return {};
    }
    if ((match = path.match(/^\/api\/users\/lookup\?email=(.+)$/))) {
      const user = served.get(decodeURIComponent(match[1]!));
      if (!user) throw new ApiError(404, 'not_found');
      return user;
    }
    if ((match = path.match(/^\/api\/folders\/([^/]+)\/shares$/))) {
      const list = shares.get(match[1]!) ?? [];
      if (method === 'GET') return { shares: list };
      const { granteeId, access } = body as { granteeId: string; access: string };
      const user = Object.values(users).find((one) => one.id === granteeId)!;
      shares.set(match[1]!, [
        ...list,
        { granteeId, email: user.email, publicKey: user.publicKey, access, groupId: null },
      ]);
      return {};
    }
    if (/^\/api\/folders\/[^/]+\/items$/.test(path)) return { keyVersion: 1, items: [] };
    if (/^\/api\/folders\/[^/]+\/files$/.test(path)) return { files: [] };
    if ((match = path.match(/^\/api\/folders\/([^/]+)\/rotate$/))) {
      const kept = (body as { shares: { granteeId: string }[] }).shares.map((one) => one.granteeId);
      const id = match[1]!;
      shares.set(
        id,
        (shares.get(id) ?? []).filter((one) => kept.includes(one.granteeId)),
      );
      return { keyVersion: 2 };
    }
    if (/^\/api\/vaults\/[^/]+\/members$/.test(path)) {
      if (method === 'GET') return { members };
      const { userId, role } = body as { userId: string; role: string };
      const user = Object.values(users).find((one) => one.id === userId)!;
      members.push({ userId, email: user.email, publicKey: user.publicKey, role });
      return {};
    }
    if (/^\/api\/vaults\/[^/]+\/folders$/.test(path)) return { folders: [] };
    if (/^\/api\/vaults\/[^/]+\/rotate$/.test(path)) {
      const kept = (body as { members: { userId: string }[] }).members.map((one) => one.userId);
      members.splice(0, members.length, ...members.filter((one) => kept.includes(one.userId)));
      return { keyVersion: (body as { keyVersion: number }).keyVersion + 1 };
    }
    if (path === '/api/groups') return groups;
    if (method === 'DELETE' && /\/group-grants\//.test(path)) return { revoked: 1 };
    throw new ApiError(404, 'not_found');
  };
  const http = answeringClient(answer);
  /** Pins a person's key as the user would have, checked or not. */
  const pin = async (user: User, verified: boolean, publicKey = user.publicKey) =>
    pins.set(
      user.id,
      await encryptJson(await contactPinKey(session.vmk), AD_LABELS.contactPin + user.id, {
        publicKey,
        verified,
      }),
    );
  const shareOf = (folderId: string, user: User, extra: Partial<Share> = {}) =>
    shares.set(folderId, [
      ...(shares.get(folderId) ?? []),
      {
        granteeId: user.id,
        email: user.email,
        publicKey: user.publicKey,
        access: 'read',
        groupId: null,
        ...extra,
      },
    ]);
  const posted = (pattern: RegExp) =>
    sent.filter((one) => one.method === 'POST' && pattern.test(one.path));
  return { http, sent, posted, pins, pin, shares, shareOf, members, groups, failures, served };
}
type Service = ReturnType<typeof fakeService>;

const key = () => new Uint8Array(32).fill(3);
const vaultOf = (extra: Partial<PageVault> = {}): PageVault => ({
  id: 'home',
  kind: 'personal',
  role: 'owner',
  keyVersion: 1,
  key: new Uint8Array(32).fill(1),
  name: 'Home',
  readOnly: false,
  ...extra,
});
const folderOf = (id: string, name: string, parentId: string | null = null): PageFolder => ({
  id,
  vaultId: 'home',
  name,
  kind: 'list',
  key: key(),
  keyVersion: 1,
  readOnly: false,
  parentId,
});
const trips = folderOf('trips', 'Trips');
const treeFolders = [trips, folderOf('rome', 'Rome', 'trips'), folderOf('oslo', 'Oslo', 'trips')];

function withApp(service: Service, children: preact.ComponentChildren, business?: unknown) {
  return (
    <AppContext.Provider
      value={{
        ...idleAppContext(service.http),
        session,
        business: (business ?? { tenant: null }) as never,
      }}
    >
      {children}
    </AppContext.Provider>
  );
}

async function sharePanel(service: Service, business?: unknown, folders = treeFolders) {
  const onRekeyed = vi.fn();
  const root = await mount(
    withApp(
      service,
      <SharePanel
        vault={vaultOf()}
        folder={folders[0]!}
        folders={folders}
        onRekeyed={onRekeyed}
        onClose={() => {}}
      />,
      business,
    ),
  );
  await until(() => pageText(root).includes('Shared with'));
  await until(() => !!root.querySelector('.sharing-people') || pageText(root).includes('Nobody'));
  return { root, onRekeyed };
}

async function lookUp(root: HTMLElement, email: string) {
  await type(field(root, 'Their email'), email);
  await submit(button(root, 'Next'));
}

const words = (root: ParentNode) =>
  [...root.querySelectorAll('.safety-words li')].map((item) => item.textContent);

describe('adding a person to share with', () => {
  it('shares at once with someone the organisation certified, and remembers them as checked', async () => {
    const service = fakeService();
    const { root } = await sharePanel(service, { tenant });
    await lookUp(root, '  CY@example.com ');
    await until(() => pageText(root).includes('cy@example.com (read)'));
    expect(pageText(root)).not.toContain('Safety code with');
    expect(service.posted(/\/shares$/).map((one) => one.path)).toEqual([
      '/api/folders/trips/shares',
      '/api/folders/oslo/shares',
      '/api/folders/rome/shares',
    ]);
    expect(pageText(root)).toContain('checked');
    expect(pageText(root)).not.toContain('not checked');
    expect(field(root, 'Their email').value).toBe('');
  });

  it('shows the words for a certificate the organisation key did not make', async () => {
    const service = fakeService();
    const { root } = await sharePanel(service, { tenant });
    await lookUp(root, 'di@example.com');
    await until(() => words(root).length === 12);
    expect(service.posted(/\/shares$/)).toEqual([]);
  });

  it('goes straight on with someone the user checked before', async () => {
    const service = fakeService();
    await service.pin(users.bo!, true);
    const { root } = await sharePanel(service, undefined, [trips]);
    await lookUp(root, 'bo@example.com');
    await until(() => pageText(root).includes('bo@example.com (read)'));
    expect(pageText(root)).not.toContain('Safety code with');
    expect(service.posted(/\/shares$/)).toHaveLength(1);
  });

  it('"Share now, check later" shares without checking; "Cancel" sends nothing', async () => {
    const service = fakeService();
    const { root } = await sharePanel(service, undefined, [trips]);
    await lookUp(root, 'bo@example.com');
    await until(() => words(root).length === 12);
    expect(words(root)).toEqual(await safetyCode(session.me.record.publicKey, users.bo!.publicKey));
    expect(pageText(root)).toContain('Read these words to bo@example.com in person');
    await click(button(root, 'Cancel'));
    expect(service.posted(/\/shares$/)).toEqual([]);
    expect(queryButton(root, 'Share now, check later')).toBeUndefined();

    await lookUp(root, 'bo@example.com');
    await until(() => !!queryButton(root, 'Share now, check later'));
    expect(queryButton(root, 'The words match — share')).toBeDefined();
    await click(button(root, 'Share now, check later'));
    await until(() => pageText(root).includes('bo@example.com (read)'));
    expect(pageText(root)).toContain('not checked');
    expect(queryButton(root, 'Check safety code')).toBeDefined();
  });

  it('"The words match" pins the person as checked before sharing', async () => {
    const service = fakeService();
    const { root } = await sharePanel(service, undefined, [trips]);
    await lookUp(root, 'bo@example.com');
    await until(() => !!queryButton(root, 'The words match — share'));
    await click(button(root, 'The words match — share'));
    await until(() => pageText(root).includes('bo@example.com (read)'));
    expect(pageText(root)).not.toContain('not checked');
    expect(queryButton(root, 'Check safety code')).toBeUndefined();
  });

  it.each([
    ['me@example.com', 'self'],
    ['nobody@example.com', 'no_account'],
  ])('shows the problem for %s and changes nothing', async (email, code) => {
    const service = fakeService();
    const { root } = await sharePanel(service);
    await lookUp(root, email);
    await until(() => problemOf(root) !== null);
    expect(problemOf(root)).toBe(errorMessage({ code }));
    expect(service.sent).toEqual([]);
  });

  it('refuses a key that differs from the one pinned, sending nothing', async () => {
    const service = fakeService();
    await service.pin(users.bo!, true, await publicKeyOf());
    const { root } = await sharePanel(service);
    await lookUp(root, 'bo@example.com');
    await until(() => problemOf(root) !== null);
    expect(problemOf(root)).toBe(errorMessage({ code: 'KEY_CHANGED' }));
    expect(service.sent).toEqual([]);
  });
});

describe('the share panel', () => {
  it.each([
    [0, 'This list will be shared.'],
    [1, 'This list and its 1 sublist will be shared.'],
    [3, 'This list and its 3 sublists will be shared.'],
  ])('counts %i sublists', (count, text) => {
    expect(treeText(count)).toBe(text);
  });

  it('lists nobody yet, and says the tree is shared', async () => {
    const { root } = await sharePanel(fakeService());
    expect(pageText(root)).toContain('Share “Trips”Close');
    expect(pageText(root)).toContain('This list and its 2 sublists will be shared.');
    expect(pageText(root)).toContain('Nobody yet.');
    expect(pageText(root)).not.toContain('Removing someone re-locks');
  });

  it('warns about a changed key, offers no check, and lets a group grantee be', async () => {
    const service = fakeService();
    await service.pin(users.bo!, false, await publicKeyOf());
    service.shareOf('trips', users.bo!, { access: 'write' });
    service.shareOf('trips', users.cy!, { access: 'fill', groupId: 'g1' });
    const { root } = await sharePanel(service);
    await until(() => pageText(root).includes('cy@example.com'));
    const [bo, cy] = [...root.querySelectorAll('.sharing-people > li')];
    expect(pageText(bo!)).toContain('bo@example.com (read and change) key changed');
    expect(pageText(bo!)).toContain(
      `${errorMessage({ code: 'KEY_CHANGED' })} Removing them is still safe.`,
    );
    expect(bo!.querySelector('.badge-warning')).not.toBeNull();
    expect(queryButton(bo!, 'Check safety code')).toBeUndefined();
    expect(queryButton(bo!, 'Remove')).toBeDefined();
    expect(pageText(cy!)).toContain('cy@example.com (sign in only, through a group) not checked');
    expect(queryButton(cy!, 'Remove')).toBeUndefined();
    expect(queryButton(cy!, 'Check safety code')).toBeDefined();
    expect(pageText(root)).toContain('Removing someone re-locks this folder with a new key');
  });

  it.each([
    ['no organisation', false, [], false],
    ['an organisation without groups', true, [], false],
    ['an organisation with groups', true, [{ id: 'g1', name: 'Staff', members: [] }], true],
  ])('with %s shows the group section: %s', async (_, inOrganisation, groups, shown) => {
    const service = fakeService();
    service.groups.push(...groups);
    const { root } = await sharePanel(service, { tenant: inOrganisation ? tenant : null });
    if (shown) await until(() => pageText(root).includes('Share with a group'));
    else await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
    expect(pageText(root).includes('Share with a group')).toBe(shown);
  });

  it('stops sharing with a group, then re-keys the folder for everyone left', async () => {
    const service = fakeService();
    service.groups.push({ id: 'g1', name: 'Staff', members: [] });
    service.shareOf('trips', users.bo!);
    service.shareOf('trips', users.cy!, { groupId: 'g1' });
    const { root, onRekeyed } = await sharePanel(service, { tenant }, [trips]);
    await until(() => !!queryButton(root, 'Stop sharing with this group'));
    expect((field(root, 'Group') as unknown as HTMLSelectElement).value).toBe('g1');
    // The service drops the group's shares with the grant.
    service.shares.set('trips', service.shares.get('trips')!.slice(0, 1));
    await click(button(root, 'Stop sharing with this group'));
    await until(() => onRekeyed.mock.calls.length > 0);
    const changes = service.sent.filter((one) => one.method !== 'PUT');
    expect(changes.map((one) => `${one.method} ${one.path}`)).toEqual([
      'DELETE /api/folders/trips/group-grants/g1',
      'POST /api/folders/trips/rotate',
    ]);
    const rotated = service.posted(/rotate$/)[0]!.body as { shares: { granteeId: string }[] };
    expect(rotated.shares.map((one) => one.granteeId)).toEqual(['bo']);
    expect(onRekeyed.mock.calls[0]![0]).toEqual([
      expect.objectContaining({ id: 'trips', keyVersion: 2 }),
    ]);
  });

  it('stops sharing through the whole tree and hands the re-keyed folders to the page', async () => {
    const service = fakeService();
    for (const folder of treeFolders) service.shareOf(folder.id, users.bo!);
    const { root, onRekeyed } = await sharePanel(service);
    await until(() => pageText(root).includes('bo@example.com'));
    await click(button(root, 'Remove'));
    expect(queryButton(root, 'Keep')).toBeDefined();
    await click(button(root, 'Stop sharing with bo@example.com'));
    await until(() => pageText(root).includes('Nobody yet.'));
    expect(service.posted(/\/rotate$/).map((one) => one.path)).toEqual([
      '/api/folders/rome/rotate',
      '/api/folders/oslo/rotate',
      '/api/folders/trips/rotate',
    ]);
    expect(onRekeyed).toHaveBeenCalledTimes(1);
    const rekeyed = onRekeyed.mock.calls[0]![0] as PageFolder[];
    expect(rekeyed.map((one) => [one.id, one.keyVersion])).toEqual([
      ['rome', 2],
      ['oslo', 2],
      ['trips', 2],
    ]);
  });

  it('hands over what was re-keyed when stopping fails part-way', async () => {
    const service = fakeService();
    for (const folder of treeFolders) service.shareOf(folder.id, users.bo!);
    service.failures.set('POST /api/folders/trips/rotate', new ApiError(409, 'stale_items'));
    const { root, onRekeyed } = await sharePanel(service);
    await until(() => pageText(root).includes('bo@example.com'));
    await click(button(root, 'Remove'));
    await click(button(root, 'Stop sharing with bo@example.com'));
    await until(() => problemOf(root) !== null);
    expect(problemOf(root)).toBe(errorMessage({ code: 'stale_items' }));
    const rekeyed = onRekeyed.mock.calls[0]![0] as PageFolder[];
    expect(rekeyed.map((one) => one.id)).toEqual(['rome', 'oslo']);
  });

  it('lists the folders again on a stale key before saying so', async () => {
    const service = fakeService();
    service.shareOf('trips', users.bo!);
    service.failures.set('POST /api/folders/trips/rotate', new ApiError(409, 'stale_key'));
    const fresh = [{ ...trips, keyVersion: 5 }];
    vi.mocked(operations.listFolders).mockResolvedValue(fresh);
    const { root, onRekeyed } = await sharePanel(service, undefined, [trips]);
    await until(() => pageText(root).includes('bo@example.com'));
    await click(button(root, 'Remove'));
    await click(button(root, 'Stop sharing with bo@example.com'));
    await until(() => problemOf(root) !== null);
    expect(problemOf(root)).toBe(errorMessage({ code: 'stale_key' }));
    expect(onRekeyed).toHaveBeenCalledWith(fresh);
  });
});

describe('the members panel', () => {
  async function membersPanel(service: Service, vault: PageVault) {
    const onRekeyed = vi.fn();
    const onRefreshed = vi.fn();
    const view = (shown: PageVault) =>
      withApp(
        service,
        <MembersPanel
          vault={shown}
          onRekeyed={onRekeyed}
          onRefreshed={onRefreshed}
          onClose={() => {}}
        />,
      );
    const root = await mount(view(vault));
    await until(() => !!root.querySelector('.sharing-people'));
    return {
      root,
      onRekeyed,
      onRefreshed,
      rerender: (next: PageVault) => render(view(next), root),
    };
  }
  const shared = (extra: Partial<PageVault> = {}) =>
    vaultOf({ id: 'club', kind: 'shared', name: 'Club', ...extra });
  const club = (service: Service) =>
    service.members.push(
      { userId: 'me', email: 'me@example.com', publicKey: '', role: 'owner' },
      { userId: 'bo', email: 'bo@example.com', publicKey: users.bo!.publicKey, role: 'member' },
    );

  it('lets a member read the list and badges but change nothing', async () => {
    const service = fakeService();
    club(service);
    const { root } = await membersPanel(service, shared({ role: 'member' }));
    expect(pageText(root)).toContain('Members of “Club”');
    expect(pageText(root)).toContain('me@example.com (owner) you');
    expect(pageText(root)).toContain('bo@example.com (member) not checked');
    expect(queryButton(root, 'Remove')).toBeUndefined();
    expect(root.querySelector('input')).toBeNull();
    expect(pageText(root)).not.toContain('Removing someone re-locks');
  });

  it('adds an owner, then removes them with a new vault key', async () => {
    const service = fakeService();
    club(service);
    await service.pin(users.cy!, true);
    const { root, onRekeyed } = await membersPanel(service, shared());
    expect(pageText(root)).toContain(
      'Removing someone re-locks the whole vault with a new key, but anything they already saw may have been copied.',
    );
    const as = root.querySelector('select')!;
    await act(() => {
      as.value = 'owner';
      as.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await lookUp(root, 'cy@example.com');
    await until(() => pageText(root).includes('cy@example.com (owner)'));
    expect(service.posted(/\/members$/)[0]!.body).toMatchObject({ userId: 'cy', role: 'owner' });
    const cy = [...root.querySelectorAll('.sharing-people > li')].find((one) =>
      pageText(one).includes('cy@'),
    )!;
    await click(button(cy, 'Remove'));
    await click(button(root, 'Remove cy@example.com'));
    await until(() => onRekeyed.mock.calls.length > 0);
    expect(onRekeyed.mock.calls[0]![0]).toMatchObject({ id: 'club', keyVersion: 2 });
    expect(service.members.map((one) => one.userId)).toEqual(['me', 'bo']);
  });

  it('reloads the vault on "stale_vault", and the list when the key version moves', async () => {
    const service = fakeService();
    club(service);
    service.failures.set('POST /api/vaults/club/rotate', new ApiError(409, 'stale_vault'));
    const fresh = shared({ keyVersion: 4 });
    vi.mocked(operations.reloadVault).mockResolvedValue(fresh);
    const { root, onRefreshed, rerender } = await membersPanel(service, shared());
    await click(button(root, 'Remove'));
    await click(button(root, 'Remove bo@example.com'));
    await until(() => problemOf(root) !== null);
    expect(problemOf(root)).toBe(errorMessage({ code: 'stale_vault' }));
    expect(onRefreshed).toHaveBeenCalledWith(fresh);

    service.members.push({
      userId: 'cy',
      email: 'cy@example.com',
      publicKey: users.cy!.publicKey,
      role: 'member',
    });
    await act(() => rerender(fresh));
    await until(() => pageText(root).includes('cy@example.com'));
  });
});

describe("the panels' runner", () => {
  function Probe({ failure, onStale }: { failure: unknown; onStale?: () => Promise<unknown> }) {
    const { problem, busy, run } = useRun({
      staleCode: 'stale_vault',
      ...(onStale ? { onStale } : {}),
    });
    return (
      <div>
        <p class="state">{busy ? 'busy' : 'idle'}</p>
        {problem && <p role="alert">{problem}</p>}
        <button type="button" onClick={() => void run(() => Promise.reject(failure))}>
          Go
        </button>
      </div>
    );
  }
  it.each([
    ['stale_key with a handler', 'stale_key', true, 'stale_vault'],
    ['its own stale code', 'stale_vault', true, 'stale_vault'],
    ['a stale code without a handler', 'stale_vault', false, 'stale_vault'],
    ['any other failure', 'owner_only', true, 'owner_only'],
  ])('after %s', async (_, code, handled, shownCode) => {
    const onStale = vi.fn(async () => {});
    const root = await mount(
      withApp(
        fakeService(),
        <Probe failure={new ApiError(409, code)} {...(handled ? { onStale } : {})} />,
      ),
    );
    await click(button(root, 'Go'));
    await until(() => problemOf(root) !== null);
    expect(problemOf(root)).toBe(errorMessage({ code: shownCode }));
    expect(onStale).toHaveBeenCalledTimes(handled && code !== 'owner_only' ? 1 : 0);
    expect(pageText(root)).toContain('idle');
  });

  it("shows the reload's own failure when that fails too", async () => {
    const root = await mount(
      withApp(
        fakeService(),
        <Probe
          failure={new ApiError(409, 'stale_vault')}
          onStale={() => Promise.reject(new ApiError(0, 'offline'))}
        />,
      ),
    );
    await click(button(root, 'Go'));
    await until(() => problemOf(root) !== null);
    expect(problemOf(root)).toBe(errorMessage({ code: 'offline' }));
  });
});

describe('the safety-code panel', () => {
  it('shows the same words the other person sees', async () => {
    const service = fakeService();
    const root = await mount(
      withApp(service, <SafetyCodePanel email="bo@example.com" onClose={() => {}} />),
    );
    await until(() => words(root).length === 12);
    expect(words(root)).toEqual(await safetyCode(users.bo!.publicKey, session.me.record.publicKey));
    expect(pageText(root)).toContain('Safety codeClose');
    expect(queryButton(root, 'The words match')).toBeUndefined();
  });

  it('shows a failure to look the person up', async () => {
    const root = await mount(
      withApp(fakeService(), <SafetyCodePanel email="nobody@example.com" onClose={() => {}} />),
    );
    await until(() => problemOf(root) !== null);
    expect(problemOf(root)).toBe(errorMessage({ code: 'no_account' }));
  });
});
