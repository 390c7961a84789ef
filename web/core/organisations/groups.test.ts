import { beforeAll, describe, expect, it } from 'vitest';
import { ApiError, type ServiceClient } from '../api';
import {
  b64uEncode,
  createTenantSigningKey,
  newBoxKeyPair,
  newSignKeyPair,
  openSealed,
  randomKey,
  signMemberCertificate,
  type BoxKeyPair,
  type Bytes,
  type SignKeyPair,
} from '../crypto';
import { sealGroupGrants, shareWithGroup } from './groups';
import type { LoadedTenant } from './tenant';

interface FakePerson {
  id: string;
  email: string;
  publicKey: string;
  signPublicKey: string;
  certificate: string | null;
  keyPair: BoxKeyPair;
}

let organisation: SignKeyPair;
let foreign: SignKeyPair;
let tenant: LoadedTenant;
let folderKey: Bytes;
beforeAll(async () => {
  organisation = (await createTenantSigningKey({})).keyPair;
  foreign = await newSignKeyPair();
  const signPublicKey = await b64uEncode(organisation.publicKey);
  tenant = {
    tenantId: 'org-1',
    signPublicKey,
    keyChanged: false,
    pin: { signPublicKey, policy: null },
  };
  folderKey = await randomKey();
});

/** A member whose certificate is signed by `signer`, or who has none. */
async function person(id: string, signer: SignKeyPair | null = organisation): Promise<FakePerson> {
  const keyPair = await newBoxKeyPair();
  const keys = {
    publicKey: await b64uEncode(keyPair.publicKey),
    signPublicKey: await b64uEncode((await newSignKeyPair()).publicKey),
  };
  const certificate = signer ? await signMemberCertificate(signer, 'org-1', id, keys) : null;
  return { id, email: `${id}@example.com`, ...keys, certificate, keyPair };
}

/** Answers GETs from `served`; records every other request; POSTs to `fail` paths are refused. */
function fakeService(served: Record<string, unknown>, fail: Record<string, ApiError> = {}) {
  const sent: { method: string; path: string; body?: unknown }[] = [];
  const http = {
    get: async (path: string) => {
      if (!(path in served)) throw new ApiError(404, 'not_found');
      return served[path];
    },
    post: async (path: string, body: unknown) => {
      sent.push({ method: 'POST', path, body });
      const refusal = fail[path];
      if (refusal) {
        delete fail[path];
        throw refusal;
      }
      return {};
    },
  } as unknown as ServiceClient;
  return { http, sent };
}

const folder = () => ({ id: 'f1', vaultId: 'v1', key: folderKey, keyVersion: 3 });
const me = { me: { id: 'me' } };

function grantService(members: FakePerson[], held: { vault?: string[]; shares?: string[] } = {}) {
  return fakeService({
    '/api/vaults/v1/members': { members: (held.vault ?? ['me']).map((userId) => ({ userId })) },
    '/api/folders/f1/shares': { shares: (held.shares ?? []).map((granteeId) => ({ granteeId })) },
    '/api/groups/g1/members': members,
  });
}

describe('granting a folder to a group', () => {
  it('seals the folder key to each certified member who does not hold it', async () => {
    const [bo, cy, dee] = [await person('bo'), await person('cy'), await person('dee')];
    const { http, sent } = grantService([bo!, cy!, dee!], { vault: ['me', 'cy'], shares: ['dee'] });
    expect(await shareWithGroup(http, me, { tenant }, folder(), 'g1', 'write')).toBe(1);
    expect(sent).toEqual([
      {
        method: 'POST',
        path: '/api/folders/f1/group-grants',
        body: {
          groupId: 'g1',
          access: 'write',
          keyVersion: 3,
          seals: [{ userId: 'bo', sealedFolderKey: expect.stringMatching(/^v1\./) }],
        },
      },
    ]);
    const seal = (sent[0]!.body as { seals: { sealedFolderKey: string }[] }).seals[0]!;
    expect(await openSealed(seal.sealedFolderKey, bo!.keyPair)).toEqual(folderKey);
  });

  it('grants to nobody when every member holds the folder', async () => {
    const { http, sent } = grantService([await person('cy')], { vault: ['me', 'cy'] });
    expect(await shareWithGroup(http, me, { tenant }, folder(), 'g1', 'read')).toBe(0);
    expect(sent[0]?.body).toMatchObject({ seals: [] });
  });

  it('sends nothing while a target is uncertified or certified by another key', async () => {
    const members = [await person('bo'), await person('cy', null), await person('dee', foreign)];
    const { http, sent } = grantService(members);
    const failure = await shareWithGroup(http, me, { tenant }, folder(), 'g1', 'read').catch(
      (error: unknown) => error,
    );
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject({
      status: 409,
      code: 'uncertified',
      extra: { emails: ['cy@example.com', 'dee@example.com'] },
    });
    expect(sent).toEqual([]);
  });

  it.each([
    ['no organisation', null],
    ['a changed organisation key', 'changed'],
  ])('refuses with %s', async (_, state) => {
    const { http, sent } = grantService([await person('bo')]);
    const business = { tenant: state ? { ...tenant, keyChanged: true } : null };
    await expect(shareWithGroup(http, me, business, folder(), 'g1', 'read')).rejects.toMatchObject({
      status: 409,
      code: 'no_tenant_key',
    });
    expect(sent).toEqual([]);
  });
});

describe('sealing for members who joined later', () => {
  const pending = (member: FakePerson, folderId = 'f1', keyVersion = 3) => ({
    folderId,
    groupId: 'g1',
    userId: member.id,
    publicKey: member.publicKey,
    signPublicKey: member.signPublicKey,
    certificate: member.certificate,
    keyVersion,
  });

  it('seals what is at hand at the seal’s key version for certified members, passing over refusals', async () => {
    const [bo, cy, dee, eve, fay] = await Promise.all(
      ['bo', 'cy', 'dee', 'eve', 'fay'].map((id, n) =>
        person(id, n === 1 ? null : n === 2 ? foreign : organisation),
      ),
    );
    const { http, sent } = fakeService(
      {
        '/api/group-seals': [
          pending(bo!),
          pending(cy!),
          pending(dee!),
          pending(eve!, 'f1', 2),
          pending(fay!, 'elsewhere'),
          pending(bo!, 'f1'),
        ],
      },
      { '/api/group-seals': new ApiError(409, 'already_shared') },
    );
    const lookup = (id: string) => (id === 'f1' ? folder() : undefined);
    // The first post is refused as stale, the second one for the same member goes through.
    expect(await sealGroupGrants(http, { tenant }, lookup)).toBe(1);
    expect(sent.map((request) => (request.body as { userId: string }).userId)).toEqual([
      'bo',
      'bo',
    ]);
    expect(sent[1]!.body).toMatchObject({ folderId: 'f1', groupId: 'g1', keyVersion: 3 });
  });

  it('stops at another failure, and does nothing without a trusted organisation', async () => {
    const bo = await person('bo');
    const { http } = fakeService(
      { '/api/group-seals': [pending(bo)] },
      { '/api/group-seals': new ApiError(500, 'http_500') },
    );
    await expect(sealGroupGrants(http, { tenant }, () => folder())).rejects.toMatchObject({
      status: 500,
    });
    expect(await sealGroupGrants(http, { tenant: { ...tenant, keyChanged: true } }, folder)).toBe(
      0,
    );
    expect(await sealGroupGrants(http, null, folder)).toBe(0);
  });
});
