import { describe, expect, it } from 'vitest';
import { ApiError } from '../api';
import { account, clientOf, login, syncedClient, titles } from './testing';

describe('synchronisation runs', () => {
  it('keeps reading from the cache while offline', async () => {
    const { client, service } = await syncedClient();
    service.intercept(() => {
      throw new ApiError(0, 'offline');
    });
    await expect(client.sync()).resolves.toMatchObject({ online: false });
    expect(client.online).toBe(false);
    expect(titles(client.items())).toContain('Bank');
  });

  it.each([
    ['no answer', new ApiError(0, 'offline'), false],
    ['a broken service', new ApiError(503, 'http_503'), true],
    ['a malformed answer', 'garbage', true],
  ])(
    'fails a first synchronisation that meets %s, showing no vault until one goes through',
    async (_, fault, online) => {
      const { service } = await account();
      const { client } = await clientOf(service);
      let failing = true;
      service.intercept((method, path) => {
        if (!failing || !path.startsWith('/api/sync')) return undefined;
        if (fault instanceof ApiError) throw fault;
        return fault;
      });
      const code = fault instanceof ApiError ? fault.code : 'bad_sync_answer';
      await expect(client.sync()).rejects.toMatchObject({ code });
      expect(client.syncFailure).toMatchObject({ code });
      expect(client.online).toBe(online);
      expect([client.vaults, client.folders, client.items()]).toEqual([[], [], []]);

      failing = false;
      await expect(client.sync()).resolves.toMatchObject({ online: true });
      expect(client.syncFailure).toBeNull();
      expect(titles(client.items())).toContain('Bank');
    },
  );

  it.each([
    ['a locked vault', new ApiError(423, 'vault_locked')],
    ['a refused vault password', new ApiError(403, 'wrong_vault_password')],
    ['a broken service', new ApiError(503, 'http_503')],
  ])('reports %s from a synchronisation as itself, not as offline', async (_, failure) => {
    const { client, service } = await syncedClient();
    service.intercept(() => {
      throw failure;
    });
    await expect(client.sync()).rejects.toBe(failure);
    expect(client.online).toBe(true);
    expect(titles(client.items())).toContain('Bank');
  });

  it.each([
    ['no answer', new ApiError(0, 'offline'), { online: false, sent: 1 }],
    ['a locked vault', new ApiError(423, 'vault_locked'), { online: true, sent: 1 }],
    [
      'a refused vault password',
      new ApiError(403, 'wrong_vault_password'),
      { online: true, sent: 1 },
    ],
  ])('keeps a change refused for %s queued', async (_, failure, expected) => {
    const { client, service } = await syncedClient();
    service.intercept((method, path) => {
      if (method === 'PUT' && path === '/api/items/bank') throw failure;
    });
    await client.save({ id: 'mail', value: login('Mail', 'new') });
    await client.save({ id: 'bank', value: login('Bank', 'new') });
    await expect(client.sync()).resolves.toMatchObject({ ...expected, failed: [] });
    expect(client.online).toBe(expected.online);
    expect(client.item('bank')).toMatchObject({ pending: true });
  });

  it.each([
    ['no answer', new ApiError(0, 'offline')],
    ['a broken service', new ApiError(502, 'http_502')],
    ['a malformed answer', 'garbage'],
  ])('tells what made the last run fail after %s, until a run goes through', async (_, fault) => {
    const { client, service } = await syncedClient();
    expect(client.syncFailure).toBeNull();
    let failing = true;
    service.intercept((method, path) => {
      if (!failing || !path.startsWith('/api/sync')) return undefined;
      if (fault instanceof ApiError) throw fault;
      return fault;
    });
    await client.sync().catch(() => undefined);
    await client.sync().catch(() => undefined);
    const failure = client.syncFailure;
    expect(failure).toMatchObject(
      fault instanceof ApiError ? { code: fault.code } : { code: 'bad_sync_answer' },
    );
    failing = false;
    await client.sync();
    expect(client.syncFailure).toBeNull();
  });

  it('runs one synchronisation with two passes for two calls made together', async () => {
    const { client, service } = await syncedClient();
    service.log.length = 0;
    const [first, second] = [client.sync(), client.sync()];
    expect(second).toBe(first);
    await expect(first).resolves.toEqual({ online: true, sent: 0, conflicts: [], failed: [] });
    expect(service.log.filter((line) => line.startsWith('GET /api/sync'))).toHaveLength(2);
    await client.sync();
    expect(service.log.filter((line) => line.startsWith('GET /api/sync'))).toHaveLength(3);
  });

  it('sends a change saved during a run in that run', async () => {
    const { client, service } = await syncedClient();
    let saved = false;
    service.intercept(async (_, path) => {
      if (path.startsWith('/api/sync') && !saved) {
        saved = true;
        await client.save({ id: 'mail', value: login('Mail', 'during') });
      }
    });
    await expect(client.sync()).resolves.toMatchObject({ sent: 1 });
    expect(client.pendingCount).toBe(0);
  });
});
