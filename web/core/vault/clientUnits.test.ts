import { describe, expect, it } from 'vitest';
import { ApiError } from '../api';
import { memoryStore } from '../cache';
import { randomKey } from '../crypto';
import { fastKdf, weak } from '../crypto/testing';
import { fakeVaultService } from '../sync/testing';
import { account, clientOf, login, nextTurn, syncedClient, titles, vmk } from './testing';

describe('vaults with a vault password', () => {
  async function lockedAccount() {
    const { service } = await account();
    await service.addLockedVault(vmk, 'safe', 'Safe', 'open sesame', fastKdf, weak);
    const made = await clientOf(service);
    await made.client.sync();
    return { service, ...made };
  }

  it('stays closed at unlock and asks for its password without counting', async () => {
    const { client } = await lockedAccount();
    expect(client.units.find((unit) => unit.id === 'safe')).toMatchObject({
      closed: true,
      locked: true,
      name: 'Safe',
    });
    await expect(client.openUnit('safe', { vmk })).resolves.toEqual({
      ok: false,
      needsVaultPassword: true,
      wrong: 0,
      lockAll: false,
    });
    await expect(client.openUnit('safe', { password: 'wrong' })).resolves.toEqual({
      ok: false,
      wrong: 1,
      lockAll: false,
    });
    await expect(client.openUnit('safe', { password: 'open sesame' })).resolves.toEqual({
      ok: true,
      wrong: 0,
      lockAll: false,
    });
    expect(client.vaultKey('safe')).toBeInstanceOf(Uint8Array);
    expect(client.vaults.find((vault) => vault.id === 'safe')).toMatchObject({
      name: 'Safe',
      locked: true,
    });
    await client.closeUnit('safe');
    expect(client.vaultKey('safe')).toBeUndefined();
  });

  it('keeps a change for it queued while closed and sends the others', async () => {
    const { client, service } = await lockedAccount();
    await client.openUnit('safe', { password: 'open sesame' });
    await client.createFolder({ vaultId: 'safe', name: 'Keys' });
    service.intercept(() => {
      throw new ApiError(0, 'offline');
    });
    await client.save({ folderId: 'new-1', value: login('Door') });
    await client.save({ id: 'bank', value: login('Bank', 'offline edit') });
    await client.closeUnit('safe');
    service.intercept(undefined);
    await expect(client.sync()).resolves.toMatchObject({ sent: 1, failed: [] });
    expect(client.pendingCount).toBe(1);
    await client.openUnit('safe', { password: 'open sesame' });
    await expect(client.sync()).resolves.toMatchObject({ sent: 1 });
    expect(titles(client.items())).toContain('Door');
  });
});

describe('unit locks of the client', () => {
  it('closes every unit after five wrong proofs and says so once', async () => {
    const { client, onAllClosed } = await syncedClient();
    const wrongKey = await randomKey();
    const answers = [];
    for (let attempt = 0; attempt < 5; attempt++)
      answers.push(await client.openUnit('work', { vmk: wrongKey }));
    expect(answers.map((answer) => [answer.wrong, answer.lockAll])).toEqual([
      [1, false],
      [2, false],
      [3, false],
      [4, false],
      [5, true],
    ]);
    expect(client.units.every((unit) => unit.closed)).toBe(true);
    expect(client.items()).toEqual([]);
    await nextTurn();
    expect(onAllClosed).toHaveBeenCalledTimes(1);
    await client.openUnit('home', { vmk });
    expect(titles(client.items())).toContain('Bank');
  });

  it('closes units whose lock time ran out and restores from a snapshot', async () => {
    const { client, service, onAllClosed, advanceMinutes } = await syncedClient({
      lockMinutes: 10,
    });
    advanceMinutes(10);
    await expect(client.lockTick()).resolves.toEqual({ closed: ['home'], allClosed: true });
    await nextTurn();
    expect(onAllClosed).toHaveBeenCalledTimes(1);
    await client.lockTick();
    await nextTurn();
    expect(onAllClosed).toHaveBeenCalledTimes(1);

    await client.openUnit('work', { vmk });
    const snapshot = client.locks.snapshot();
    const restored = await clientOf(service, { restore: snapshot, store: memoryStore() });
    await restored.client.sync();
    expect(restored.client.units.filter((unit) => !unit.closed).map((unit) => unit.id)).toEqual([
      'work',
    ]);
  });

  it('opens every unit without a vault password in always-open mode', async () => {
    const { client, advanceMinutes } = await syncedClient({ alwaysOpen: true });
    expect(client.units.every((unit) => !unit.closed)).toBe(true);
    advanceMinutes(100_000);
    await expect(client.lockTick()).resolves.toEqual({ closed: [], allClosed: false });
  });

  it('says that everything is closed when no unit could open at creation', async () => {
    const service = fakeVaultService();
    await service.addLockedVault(vmk, 'safe', 'Safe', 'pw', fastKdf, weak);
    const { client, onAllClosed } = await clientOf(service);
    await client.sync();
    await nextTurn();
    expect(onAllClosed).toHaveBeenCalledTimes(1);
  });
});
