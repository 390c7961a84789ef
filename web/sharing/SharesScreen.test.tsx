// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { AppContext, idleAppContext } from '../pageKit/AppContext';
import type { Session } from '../core/account';
import { ApiError } from '../core/api';
import { answeringClient } from '../core/api/testing';
import { b64uEncode, newBoxKeyPair, randomKey, wrapKey } from '../core/crypto';
import type { DecryptedFolder, DecryptedVault, VaultClient } from '../core/vault';
import { button, click, mount, pageText, problemOf, unmountAll, until } from '../ui/testing';
import { signedInSession } from '../account/testing';
import { SharesScreen } from './SharesScreen';
import { accessLabel } from './sharesModel';

afterEach(unmountAll);

let session: Session;
let bo: { id: string; email: string; publicKey: string };
let cy: { id: string; email: string; publicKey: string };
const clubKey = new Uint8Array(32).fill(7);
beforeAll(async () => {
  session = await signedInSession('admin');
  bo = {
    id: 'bo',
    email: 'bo@example.com',
    publicKey: await b64uEncode((await newBoxKeyPair()).publicKey),
  };
  cy = {
    id: 'cy',
    email: 'cy@example.com',
    publicKey: await b64uEncode((await newBoxKeyPair()).publicKey),
  };
});

const vault = (id: string, name: string, extra: Partial<DecryptedVault> = {}): DecryptedVault => ({
  id,
  kind: 'personal',
  role: 'owner',
  keyVersion: 1,
  name,
  key: new Uint8Array(32).fill(1),
  ...extra,
});
const folder = (id: string, name: string, parentId: string | null = null): DecryptedFolder => ({
  id,
  vaultId: 'home',
  name,
  kind: 'list',
  key: new Uint8Array(32).fill(2),
  keyVersion: 1,
  access: 'write',
  via: 'vault',
  parentId,
});

/** A service with Bo on "Trips" (and Cy through a group), and Bo in the shared vault "Club". */
function screen(served: Record<string, unknown>, opened: Partial<VaultClient> | Error) {
  const sent: { method: string; path: string; body?: unknown }[] = [];
  const answer = async (method: string, path: string, body?: unknown) => {
    sent.push({ method, path, body });
    if (method === 'GET' && path in served) return served[path];
    if (method === 'PUT' || method === 'POST') {
      if (path === '/api/folders/trips/rotate')
        served['/api/folders/trips/shares'] = { shares: [] };
      return path.endsWith('/rotate') ? { keyVersion: 2 } : {};
    }
    throw new ApiError(404, 'not_found');
  };
  const http = answeringClient(answer);
  let syncs = 0;
  const client = { sync: async () => void (syncs += 1), ...opened } as unknown as VaultClient;
  const passwords = () =>
    opened instanceof Error ? Promise.reject(opened) : Promise.resolve(client);
  return {
    sent,
    syncs: () => syncs,
    root: mount(
      <AppContext.Provider value={{ ...idleAppContext(http), session, passwords }}>
        <SharesScreen />
      </AppContext.Provider>,
    ),
  };
}

const sharing = () => ({
  '/api/me/contacts': { contacts: [] },
  '/api/folders/home-top/shares': { shares: [] },
  '/api/folders/trips/shares': {
    shares: [
      {
        granteeId: bo.id,
        email: bo.email,
        publicKey: bo.publicKey,
        access: 'write',
        groupId: null,
      },
      { granteeId: cy.id, email: cy.email, publicKey: cy.publicKey, access: 'fill', groupId: 'g1' },
    ],
  },
  '/api/folders/trips/items': { keyVersion: 1, items: [] },
  '/api/folders/trips/files': { files: [] },
  '/api/vaults/club/members': {
    members: [
      { userId: 'me', email: 'me@example.com', publicKey: '', role: 'owner' },
      { userId: bo.id, email: bo.email, publicKey: bo.publicKey, role: 'member' },
    ],
  },
});

const client = () => ({
  vaults: [
    vault('home', 'Home'),
    vault('club', 'Club', { kind: 'shared' }),
    vault('theirs', 'Theirs', { kind: 'shared', role: 'member' }),
  ],
  folders: [folder('home-top', 'Home'), folder('trips', 'Trips', 'home-top')],
});

describe('SharesScreen', () => {
  it('says so when nothing is shared', async () => {
    const { root } = screen({ '/api/me/contacts': { contacts: [] } }, { vaults: [], folders: [] });
    const page = await root;
    expect(pageText(page)).toContain('Everything you currently share with other people.');
    await until(() => pageText(page).includes('You are not sharing anything.'));
    expect(pageText(page)).not.toContain('Looking up your shares…');
  });

  it('lists what is shared, and stops a share after asking', async () => {
    const { root, sent, syncs } = screen(sharing(), client());
    const page = await root;
    await until(() => pageText(page).includes('Shared vaults'));
    const text = pageText(page);
    expect(text).toContain('Lists');
    expect(text).toContain('Home › Trips in Home');
    expect(text).toContain('bo@example.com (read and change) Revoke');
    expect(text).toContain(
      'cy@example.com (sign in only, through a group) Remove it from the group on the Vault screen.',
    );
    expect(text).toContain('Club');
    expect(text).toContain('bo@example.com (member)');
    expect(text).not.toContain('Theirs');
    expect(page.querySelector('[aria-label="Revoke cy@example.com from Home › Trips"]')).toBeNull();

    await click(
      page.querySelector<HTMLButtonElement>(
        '[aria-label="Revoke bo@example.com from Home › Trips"]',
      )!,
    );
    await click(button(page, 'Keep'));
    expect(pageText(page)).not.toContain('Stop sharing with');
    await click(
      page.querySelector<HTMLButtonElement>(
        '[aria-label="Revoke bo@example.com from Home › Trips"]',
      )!,
    );
    await click(button(page, 'Stop sharing with bo@example.com'));
    await until(() =>
      pageText(page).includes('Stopped sharing “Home › Trips” with bo@example.com.'),
    );
    const rotation = sent.find((request) => request.path === '/api/folders/trips/rotate')!;
    expect(rotation.body).toMatchObject({
      keyVersion: 1,
      shares: [{ granteeId: cy.id, access: 'fill' }],
    });
    expect(syncs()).toBe(1);
    await until(() => !pageText(page).includes('Lists'));
  });

  it('removes a member of a shared vault, and shows a refused revocation as its sentence', async () => {
    const served: Record<string, unknown> = {
      ...sharing(),
      '/api/vaults/club/folders': {
        folders: [
          {
            id: 'club-f',
            wrappedFolderKey: await wrapKey(await randomKey(), clubKey),
            keyVersion: 4,
          },
        ],
      },
    };
    const { root, sent } = screen(served, {
      ...client(),
      vaults: [vault('home', 'Home'), vault('club', 'Club', { kind: 'shared', key: clubKey })],
    });
    const page = await root;
    await until(() => pageText(page).includes('Shared vaults'));
    await click(
      page.querySelector<HTMLButtonElement>('[aria-label="Remove bo@example.com from Club"]')!,
    );
    await click(button(page, 'Remove bo@example.com'));
    await until(() => pageText(page).includes('Removed bo@example.com from “Club”.'));
    const rotation = sent.find((request) => request.path === '/api/vaults/club/rotate')!;
    expect(rotation.body).toMatchObject({
      keyVersion: 1,
      members: [{ userId: 'me', role: 'owner' }],
      folders: [{ id: 'club-f', keyVersion: 4 }],
    });

    served['/api/folders/trips/items'] = { keyVersion: 2, items: [] };
    await click(
      page.querySelector<HTMLButtonElement>(
        '[aria-label="Revoke bo@example.com from Home › Trips"]',
      )!,
    );
    await click(button(page, 'Stop sharing with bo@example.com'));
    await until(() => problemOf(page) !== null);
    expect(problemOf(page)).toBe(
      'This folder was re-keyed a moment ago. It has been reloaded; please try again.',
    );
  });

  it('shows why the vault could not be opened', async () => {
    const { root } = screen({}, new ApiError(0, 'offline'));
    const page = await root;
    await until(() => problemOf(page) !== null);
    expect(pageText(page)).not.toContain('Looking up your shares…');
  });

  it.each([
    ['read', 'read'],
    ['write', 'read and change'],
    ['fill', 'sign in only'],
    ['audit', 'audit'],
  ])('labels the access %s as "%s"', (access, label) => {
    expect(accessLabel(access)).toBe(label);
  });
});
