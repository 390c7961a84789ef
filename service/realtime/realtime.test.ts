import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import WebSocket from 'ws';
import { createHttp, type ServiceClient } from '../../web/core/api';
import { sendClip } from '../../web/core/clips';
import { listDevices, removeDevice } from '../../web/core/devices';
import {
  connectRealtime,
  type RealtimeConnection,
  type RealtimeSocketConstructor,
} from '../../web/core/realtime';
import { failureOf } from '../testing/accounts';
import { accountWithKeys, addDevice, type TestAccount, type TestDevice } from '../testing/devices';
import { startTestService, type TestService } from '../testing/testService';

let service: TestService;
let ann: TestAccount;
let laptop: TestDevice;
let phone: TestDevice;
const connections: RealtimeConnection[] = [];
beforeEach(async () => {
  service = await startTestService();
  ann = await accountWithKeys(service, 'ann@example.com');
  laptop = await addDevice(service, ann, 'Laptop');
  phone = await addDevice(service, ann, 'Phone', 'android');
});
afterEach(async () => {
  for (const connection of connections.splice(0)) connection.close();
  await service.close();
});

/** A connection whose events and stops can be awaited. */
function connect(http: ServiceClient, deviceId?: string) {
  const events: string[] = [];
  const stops: string[] = [];
  let wake = () => {};
  const changed = () => wake();
  const connection = connectRealtime({
    http,
    base: service.url,
    deviceId,
    WebSocket: WebSocket as unknown as RealtimeSocketConstructor,
    onEvent: (name) => (events.push(name), changed()),
    onStop: (reason) => (stops.push(reason), changed()),
  });
  connections.push(connection);
  const until = async (done: () => boolean) => {
    while (!done()) await new Promise<void>((resolve) => (wake = resolve));
  };
  return { connection, events, stops, until };
}

/** A raw socket with a fresh ticket, and the texts it receives. */
async function rawSocket(http: ServiceClient, deviceId: string) {
  const { ticket } = await http.post<{ ticket: string }>('/api/ws/ticket', { deviceId });
  const socket = new WebSocket(`${service.url.replace('http:', 'ws:')}/api/ws?ticket=${ticket}`);
  const received: string[] = [];
  socket.on('message', (data) => received.push(data.toString()));
  await new Promise((resolve) => socket.once('open', resolve));
  return { socket, received, ticket };
}

describe('realtime socket', () => {
  it('greets, passes a clip notice to its target, and stops once when the device is removed', async () => {
    const { connection, events, stops, until } = connect(laptop.http, laptop.self.deviceId);
    await until(() => events.includes('sync'));
    expect(connection.connected).toBe(true);

    const target = (await listDevices(phone.http, { vmk: ann.vmk })).find(
      (device) => device.id === laptop.self.deviceId,
    )!;
    await sendClip(phone.http, {
      sender: phone.self,
      target,
      itemId: 'i',
      field: 'password',
      value: 'v',
    });
    await until(() => events.includes('clip'));

    await removeDevice(ann.app, laptop.self.deviceId);
    await until(() => stops.length > 0);
    // A round trip on another socket gives the 4001 close that follows the notice time to arrive.
    const { socket } = await rawSocket(phone.http, phone.self.deviceId);
    socket.close();
    expect(stops).toEqual(['revoked']);
    expect(events).toEqual(['sync', 'clip']);
    expect(connection.connected).toBe(false);
  });

  it("passes a sync notice on to the account's other devices only", async () => {
    const laptopEvents = connect(laptop.http, laptop.self.deviceId);
    await laptopEvents.until(() => laptopEvents.events.includes('sync'));
    const bo = await accountWithKeys(service, 'bo@example.com');
    const boLaptop = await addDevice(service, bo, 'Bo');
    const boEvents = connect(boLaptop.http, boLaptop.self.deviceId);
    await boEvents.until(() => boEvents.events.includes('sync'));

    const { socket, received } = await rawSocket(phone.http, phone.self.deviceId);
    expect(received).toEqual(['{"t":"hello"}']);
    socket.send('{"t":"clip"}');
    socket.send('{"t":"sync"}');
    await laptopEvents.until(() => laptopEvents.events.length === 2);
    socket.close();
    expect(laptopEvents.events).toEqual(['sync', 'sync']);
    expect(boEvents.events).toEqual(['sync']);
    expect(received).toEqual(['{"t":"hello"}']);
  });

  it('closes with 4001 for a device that was revoked before it connected', async () => {
    await removeDevice(ann.app, laptop.self.deviceId);
    const { stops, until } = connect(ann.app, laptop.self.deviceId);
    await until(() => stops.length > 0);
    expect(stops).toEqual(['revoked']);
  });

  it('stops as signed out without a session, and refuses bad or used tickets', async () => {
    const { stops, until } = connect(createHttp({ base: service.url }));
    await until(() => stops.length > 0);
    expect(stops).toEqual(['signed_out']);

    const { socket, ticket } = await rawSocket(phone.http, phone.self.deviceId);
    socket.close();
    for (const refused of [ticket, 'made-up']) {
      const again = new WebSocket(
        `${service.url.replace('http:', 'ws:')}/api/ws?ticket=${refused}`,
      );
      again.on('error', () => {});
      const status = await new Promise((resolve) =>
        again.once('unexpected-response', (_, response) => resolve(response.statusCode)),
      );
      expect(status).toBe(401);
    }
    expect(
      await failureOf(phone.http.post('/api/ws/ticket', { deviceId: laptop.self.deviceId })),
    ).toMatchObject({ status: 403 });
    const bo = await accountWithKeys(service, 'bo@example.com');
    expect(
      await failureOf(bo.app.post('/api/ws/ticket', { deviceId: laptop.self.deviceId })),
    ).toMatchObject({ status: 404 });
  });
});
