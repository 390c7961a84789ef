import { describe, expect, it } from 'vitest';
import { ApiError } from '../api';
import { decryptJson } from '../crypto';
import { failureOf, login, syncedClient, titles, vmk } from './testing';

describe('changes', () => {
  it('shows a saved change at once as pending and sends it', async () => {
    const { client, service, keys, onChange, onFlush } = await syncedClient();
    service.intercept(() => {
      throw new ApiError(0, 'offline');
    });
    await client.save({ id: 'bank', value: login('Bank', 'new') });
    const id = await client.save({
      folderId: 'cards',
      value: { v: 2, type: 'card', title: 'Visa' },
    });
    expect(id).toBe('new-1');
    expect(client.pendingCount).toBe(2);
    expect(client.item('bank')).toMatchObject({
      version: 1,
      pending: true,
      value: { fields: { username: 'new' }, updatedAt: '2030-03-05T12:00:00.000Z' },
    });
    expect(client.item('new-1')).toMatchObject({ folderId: 'cards', version: 0, pending: true });
    expect(onChange).toHaveBeenCalled();

    service.intercept(undefined);
    await expect(client.sync()).resolves.toEqual({
      online: true,
      sent: 2,
      conflicts: [],
      failed: [],
    });
    expect(onFlush).toHaveBeenCalledWith({ sent: 2, conflicts: [], failed: [] });
    expect(client.pendingCount).toBe(0);
    expect(client.item('bank')).toMatchObject({
      version: 2,
      value: { fields: { username: 'new' } },
    });
    expect(client.item('bank')!.pending).toBeUndefined();
    await expect(
      decryptJson(keys.passwords, 'bank', service.items.get('bank')!.ciphertext),
    ).resolves.toMatchObject({ fields: { username: 'new' } });
  });

  it('removes an item from the view at once and from the service', async () => {
    const { client, service } = await syncedClient();
    await client.remove('mail');
    expect(titles(client.items())).toEqual(['Bank', '']);
    await client.sync();
    expect(service.items.has('mail')).toBe(false);
    expect(client.pendingCount).toBe(0);
  });

  it.each([
    ['into a read-only shared folder', { folderId: 'family', value: login('X') }, 403, 'read_only'],
    ['into an unknown folder', { folderId: 'nowhere', value: login('X') }, 404, 'not_found'],
    ['of an item saved by a newer app', { id: 'newer', value: login('X') }, 409, 'newer_item'],
    [
      'of a value from a newer app',
      { folderId: 'passwords', value: { v: 3, title: 'X' } },
      409,
      'newer_item',
    ],
  ])('refuses a save %s and queues nothing', async (_, change, status, code) => {
    const { client, service, keys } = await syncedClient();
    await service.addItem(keys.passwords, 'newer', 'passwords', {
      v: 3,
      type: 'login',
      title: 'Future',
    });
    await client.openUnit('shared', { vmk });
    await client.sync();
    await expect(failureOf(client.save(change))).resolves.toMatchObject({ status, code });
    await expect(failureOf(client.remove('tv'))).resolves.toMatchObject({
      status: 403,
      code: 'read_only',
    });
    expect(client.pendingCount).toBe(0);
  });

  it('queues a save into a fill-only folder and lets the service decide', async () => {
    const { client, onFlush } = await syncedClient();
    await client.openUnit('shared', { vmk });
    await client.save({ folderId: 'logins', value: login('Shop') });
    await client.sync();
    expect(onFlush).toHaveBeenCalledWith({
      sent: 0,
      conflicts: [],
      failed: [{ itemId: 'new-1', code: 'read_only' }],
    });
  });
});
