import { beforeAll, describe, expect, it } from 'vitest';
import type { ServiceClient } from '../api';
import {
  b64uEncode,
  createTenantSigningKey,
  newBoxKeyPair,
  newSignKeyPair,
  randomKey,
  verifyMemberCertificate,
  type SignKeyPair,
} from '../crypto';
import { pinContact } from '../sharing';
import type { Business } from './business';
import { certifyMembers, createTenantKeys } from './certification';

let organisation: SignKeyPair;
let business: Business;
const key = async () => b64uEncode((await newBoxKeyPair()).publicKey);
const signKey = async () => b64uEncode((await newSignKeyPair()).publicKey);

beforeAll(async () => {
  organisation = (await createTenantSigningKey({})).keyPair;
  const signPublicKey = await b64uEncode(organisation.publicKey);
  business = {
    tenant: {
      tenantId: 'org-1',
      signPublicKey,
      keyChanged: false,
      pin: { signPublicKey, policy: null },
    },
    policy: { policy: {} as never, source: 'none' },
    signing: organisation,
    signingProblem: null,
    recovery: null,
  };
});

/** Keeps contact pins and certificates as the service would; answers the member list. */
function fakeService(members: unknown[]) {
  const contacts: { contactId: string; sealedPin: string }[] = [];
  const certificates = new Map<string, string>();
  const http = {
    get: async (path: string) => (path === '/api/me/contacts' ? { contacts } : members),
    put: async (path: string, body: Record<string, string>) => {
      const contact = /^\/api\/me\/contacts\/(.+)$/.exec(path);
      if (contact) contacts.push({ contactId: contact[1]!, sealedPin: body.sealedPin! });
      const member = /^\/api\/tenant\/members\/(.+)\/certificate$/.exec(path);
      if (member) certificates.set(member[1]!, body.certificate!);
      return {};
    },
  } as unknown as ServiceClient;
  return { http, certificates };
}

describe('certifying members', () => {
  it('signs the checked keys of each member who signed in, and refuses keys that changed', async () => {
    const session = {
      vmk: await randomKey(),
      keyPair: await newBoxKeyPair(),
      me: { id: 'me', email: 'me@example.com', role: 'admin', record: { publicKey: await key() } },
    };
    const bo = { id: 'bo', email: 'bo@example.com', role: 'member', publicKey: await key() };
    const members = [
      { ...session.me, publicKey: await key(), signPublicKey: await signKey() },
      { ...bo, signPublicKey: await signKey() },
      { id: 'cy', email: 'cy@example.com', role: 'member', publicKey: await key() },
      {
        id: 'dee',
        email: 'dee@example.com',
        role: 'member',
        publicKey: await key(),
        signPublicKey: await signKey(),
      },
    ];
    const { http, certificates } = fakeService(members);
    await pinContact(http, session, { ...members[3]!, publicKey: await key() }, true);

    expect(await certifyMembers(http, session, business)).toEqual({
      certified: 1,
      waiting: ['cy@example.com'],
      refused: ['me@example.com', 'dee@example.com'],
    });
    expect([...certificates.keys()]).toEqual(['bo']);
    await verifyMemberCertificate(
      business.tenant!.signPublicKey,
      'org-1',
      'bo',
      members[1] as { publicKey: string; signPublicKey: string },
      certificates.get('bo')!,
    );
  });

  it('needs the signing key', async () => {
    const { http } = fakeService([]);
    await expect(
      certifyMembers(http, {} as never, { ...business, signing: null }),
    ).rejects.toMatchObject({ status: 403, code: 'no_tenant_key' });
  });

  it('stops setting up when another administrator’s key changed, before anything is sent', async () => {
    const session = {
      vmk: await randomKey(),
      keyPair: await newBoxKeyPair(),
      me: { id: 'me', email: 'me@example.com', role: 'admin', record: { publicKey: await key() } },
    };
    const other = { id: 'al', email: 'al@example.com', role: 'admin', publicKey: await key() };
    const { http } = fakeService([other]);
    await pinContact(http, session, { ...other, publicKey: await key() }, false);
    const sent: string[] = [];
    const watched = {
      ...http,
      put: (path: string, body: unknown) => (sent.push(path), http.put(path, body)),
    };
    await expect(createTenantKeys(watched as ServiceClient, session)).rejects.toMatchObject({
      code: 'KEY_CHANGED',
    });
    expect(sent).toEqual([]);
  });
});
