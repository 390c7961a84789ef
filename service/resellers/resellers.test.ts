import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { newClient, signUp } from '../testing/accounts';
import { seedResellerChecklists } from '../testing/resellers';
import { startTestService, type TestService } from '../testing/testService';
import { resellerTemplates } from '../../web/core/checklists';

let service: TestService;
beforeEach(async () => {
  service = await startTestService();
});
afterEach(() => service.close());

const moving = {
  id: 'moving',
  title: 'Moving house',
  sections: [
    {
      id: 'identity',
      title: 'Papers',
      line: 'Before the van comes',
      ticks: [{ id: 'id', label: 'ID' }],
    },
  ],
};
const staff = {
  id: 'staff',
  title: 'New employee',
  sections: [{ id: 'a', title: 'Day one', ticks: [] }],
};

describe('GET /api/reseller/checklists', () => {
  it('answers the checklists of the caller’s own reseller, in its order', async () => {
    const alice = await signUp(service, 'alice@example.com');
    const bob = await signUp(service, 'bob@example.com');
    const carol = await signUp(service, 'carol@example.com');
    seedResellerChecklists(service, 'r1', [alice], [staff, moving]);
    seedResellerChecklists(service, 'r2', [bob], [moving]);

    await expect(alice.http.get('/api/reseller/checklists')).resolves.toEqual({
      checklists: [staff, moving],
    });
    await expect(bob.http.get('/api/reseller/checklists')).resolves.toEqual({
      checklists: [moving],
    });
    await expect(carol.http.get('/api/reseller/checklists')).resolves.toEqual({ checklists: [] });
  });

  it('gives the client templates whose section numbers come from the section ids', async () => {
    const alice = await signUp(service, 'alice@example.com');
    seedResellerChecklists(service, 'r1', [alice], [moving]);
    const { checklists } = await alice.http.get<{ checklists: unknown }>(
      '/api/reseller/checklists',
    );
    expect(resellerTemplates(checklists)[0]).toMatchObject({
      id: 'r-moving',
      scope: 'reseller',
      sections: [{ no: -216185, title: 'Papers' }],
    });
  });

  it('follows what the reseller publishes now', async () => {
    const alice = await signUp(service, 'alice@example.com');
    seedResellerChecklists(service, 'r1', [alice], [moving, staff]);
    seedResellerChecklists(service, 'r1', [], [staff]);
    await expect(alice.http.get('/api/reseller/checklists')).resolves.toEqual({
      checklists: [staff],
    });
  });

  it('is for signed-in callers only, and nothing public writes it', async () => {
    const stranger = newClient(service);
    await expect(stranger.get('/api/reseller/checklists')).rejects.toMatchObject({ status: 401 });
    const alice = await signUp(service, 'alice@example.com');
    for (const write of [
      () => alice.http.post('/api/reseller/checklists', { checklists: [moving] }),
      () => alice.http.put('/api/reseller/checklists', { checklists: [moving] }),
      () => alice.http.del('/api/reseller/checklists'),
    ])
      await expect(write()).rejects.toMatchObject({ status: 405 });
    await expect(alice.http.get('/api/reseller/checklists')).resolves.toEqual({ checklists: [] });
  });
});
