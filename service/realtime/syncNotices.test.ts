import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import WebSocket from 'ws';
import type { ServiceClient } from '../../web/core/api';
import { memoryStore } from '../../web/core/cache';
import { normaliseItem } from '../../web/core/items';
import { createVaultClient } from '../../web/core/vault';
import { accountWithKeys, addDevice, type TestAccount } from '../testing/devices';
import { startTestService, type TestService } from '../testing/testService';

let service: TestService;
const sockets: WebSocket[] = [];
beforeEach(async () => {
  service = await startTestService();
});
afterEach(async () => {
  for (const socket of sockets.splice(0)) socket.close();
  await service.close();
});

/** A device's socket and the notices it hears after its greeting. */
async function listen(http: ServiceClient, deviceId: string) {
  const { ticket } = await http.post<{ ticket: string }>('/api/ws/ticket', { deviceId });
  const socket = new WebSocket(`${service.url.replace('http:', 'ws:')}/api/ws?ticket=${ticket}`);
  sockets.push(socket);
  const heard: string[] = [];
  socket.on('message', (data) => heard.push(data.toString()));
  await new Promise((resolve) => socket.once('open', resolve));
  return heard;
}

const vaultClient = (account: TestAccount) =>
  createVaultClient({
    http: account.app,
    store: memoryStore(),
    vmk: account.vmk,
    keyPair: account.keyPair,
    now: () => service.now(),
  });

/** Lets notices in flight arrive, with a round trip on the same server. */
async function settle(http: ServiceClient) {
  await http.get('/api/me');
  await new Promise((resolve) => setTimeout(resolve, 50));
}

describe('sync notices', () => {
  it("tell the account's sockets of a change, and no other account", async () => {
    const ann = await accountWithKeys(service, 'ann@example.com');
    const bo = await accountWithKeys(service, 'bo@example.com');
    const laptop = await addDevice(service, ann, 'Laptop');
    const boPhone = await addDevice(service, bo, 'Phone', 'android');
    const annHeard = await listen(laptop.http, laptop.self.deviceId);
    const boHeard = await listen(boPhone.http, boPhone.self.deviceId);

    const web = await vaultClient(ann);
    const folderId = await web.ensureBaseList('Passwords');
    await settle(ann.app);
    const afterSetUp = annHeard.length;
    expect(afterSetUp).toBeGreaterThan(1);

    await web.save({
      folderId,
      value: normaliseItem({ v: 2, type: 'login', title: 'Bank', fields: {} }),
    });
    await web.sync();
    await settle(ann.app);
    expect(annHeard.slice(afterSetUp)).toContain('{"t":"sync"}');
    expect(annHeard[0]).toBe('{"t":"hello"}');
    expect(boHeard).toEqual(['{"t":"hello"}']);
  });

  it('say nothing for a refused change', async () => {
    const ann = await accountWithKeys(service, 'ann@example.com');
    const laptop = await addDevice(service, ann, 'Laptop');
    const heard = await listen(laptop.http, laptop.self.deviceId);
    await ann.app.del('/api/items/nothing-here').catch(() => {});
    await settle(ann.app);
    expect(heard).toEqual(['{"t":"hello"}']);
  });
});
