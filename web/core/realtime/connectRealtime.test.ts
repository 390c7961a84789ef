import { describe, expect, it } from 'vitest';
import { ApiError, type ServiceClient } from '../api';
import { connectRealtime, type RealtimeSocket } from './connectRealtime';
import { socketAddress } from './socketAddress';

class FakeSocket implements RealtimeSocket {
  static made: FakeSocket[] = [];
  onopen: RealtimeSocket['onopen'] = null;
  onmessage: RealtimeSocket['onmessage'] = null;
  onclose: RealtimeSocket['onclose'] = null;
  onerror: RealtimeSocket['onerror'] = null;
  closedWith: number[] = [];
  constructor(readonly url: string) {
    FakeSocket.made.push(this);
  }
  close(code?: number) {
    this.closedWith.push(code ?? 1005);
  }
  send(data: unknown) {
    this.onmessage?.({ data });
  }
}

/** Lets the pending promise callbacks run. */
const settle = () => new Promise<void>((resolve) => setImmediate(resolve));

/** A connection whose ticket answers come from `ticket`, with recorded timers and a fixed random part. */
function harness(ticket: () => Promise<unknown>, random = 0, base = 'http://127.0.0.1:8787') {
  FakeSocket.made = [];
  const timers: { run: () => void; ms: number; cleared: boolean }[] = [];
  const events: string[] = [];
  const stops: string[] = [];
  const bodies: unknown[] = [];
  const http = {
    post: (path: string, body: unknown) => {
      expect(path).toBe('/api/ws/ticket');
      bodies.push(body);
      return ticket();
    },
  } as unknown as ServiceClient;
  const connection = connectRealtime({
    http,
    base,
    deviceId: 'dev-1',
    WebSocket: FakeSocket,
    onEvent: (name) => events.push(name),
    onGreeting: () => events.push('(greeting)'),
    onStop: (reason) => stops.push(reason),
    random: () => random,
    setTimer: (run, ms) => {
      const timer = { run, ms, cleared: false };
      timers.push(timer);
      return timer;
    },
    clearTimer: (timer) => void ((timer as { cleared: boolean }).cleared = true),
  });
  /** Fires the newest timer and lets the attempt it starts run. */
  const fire = async () => {
    timers.at(-1)!.run();
    await settle();
  };
  return {
    connection,
    timers,
    events,
    stops,
    bodies,
    fire,
    waits: () => timers.map((timer) => timer.ms),
  };
}

const offline = () => Promise.reject(new ApiError(0, 'offline'));
const issued = () => Promise.resolve({ ticket: 't-1' });

describe('socket address', () => {
  it.each([
    ['http://127.0.0.1:8787', 'ws://127.0.0.1:8787/api/ws?ticket=a%2Fb'],
    ['https://vault.example', 'wss://vault.example/api/ws?ticket=a%2Fb'],
    ['https://vault.example/some/page?x=1', 'wss://vault.example/api/ws?ticket=a%2Fb'],
  ])('%s gives %s', (base, address) => {
    expect(socketAddress(base, 'a/b')).toBe(address);
  });
});

describe('realtime connection', () => {
  it('connects at once with a ticket for the device and opens the socket on the origin', async () => {
    const { connection, bodies, timers } = harness(issued, 0, 'https://vault.example');
    await settle();
    expect(bodies).toEqual([{ deviceId: 'dev-1' }]);
    expect(timers).toEqual([]);
    expect(FakeSocket.made.map((socket) => socket.url)).toEqual([
      'wss://vault.example/api/ws?ticket=t-1',
    ]);
    expect(connection.connected).toBe(false);
    FakeSocket.made[0]!.onopen?.({});
    expect(connection.connected).toBe(true);
  });

  it.each([
    [0, [500, 1000, 2000, 4000]],
    [0.999999, [1000, 2000, 4000, 8000]],
  ])(
    'waits between failed attempts within the doubling windows (random %d)',
    async (random, expected) => {
      const { waits, fire } = harness(offline, random);
      await settle();
      for (let failures = 1; failures < 4; failures++) await fire();
      expect(waits()).toEqual(expected);
    },
  );

  it('never waits more than 60 s however often it fails', async () => {
    const { waits, fire } = harness(offline, 0.999999);
    await settle();
    for (let failures = 1; failures < 80; failures++) await fire();
    expect(Math.max(...waits())).toBe(60000);
    expect(waits().slice(-3)).toEqual([60000, 60000, 60000]);
  });

  it('starts the waits again after a greeting, which also asks for a sync', async () => {
    let fail = true;
    const { waits, fire, events } = harness(() => (fail ? offline() : issued()));
    await settle();
    for (let failures = 1; failures < 5; failures++) await fire();
    expect(waits().at(-1)).toBe(8000);
    fail = false;
    await fire();
    const socket = FakeSocket.made[0]!;
    socket.send('{"t":"hello"}');
    expect(events).toEqual(['(greeting)', 'sync']);
    socket.onclose?.({ code: 1006 });
    expect(waits().at(-1)).toBe(500);
  });

  it('passes notices on by name and ignores frames that are not notices', async () => {
    const { events } = harness(issued);
    await settle();
    const socket = FakeSocket.made[0]!;
    for (const frame of [
      'not json',
      '{"x":1}',
      '{"t":5}',
      'null',
      '7',
      '{"t":"clip"}',
      new TextEncoder().encode('{"t":"policy.changed"}'),
    ]) {
      socket.send(frame);
    }
    socket.onerror?.({});
    expect(events).toEqual(['clip', 'policy.changed']);
  });

  it.each([
    [
      'a revocation notice, then the 4001 close',
      (socket: FakeSocket) => (
        socket.send('{"t":"device.revoked"}'),
        socket.onclose?.({ code: 4001 })
      ),
    ],
    [
      'the 4001 close, then a revocation notice',
      (socket: FakeSocket) => (
        socket.onclose?.({ code: 4001 }),
        socket.send('{"t":"device.revoked"}')
      ),
    ],
  ])('stops once as revoked on %s', async (_, revoke) => {
    const { stops, timers, connection } = harness(issued);
    await settle();
    const socket = FakeSocket.made[0]!;
    socket.onopen?.({});
    revoke(socket);
    expect(stops).toEqual(['revoked']);
    expect(timers).toEqual([]);
    expect(connection.connected).toBe(false);
    connection.close();
    expect(stops).toEqual(['revoked']);
  });

  it('closes its socket with 1000 when it is closed, and stops once', async () => {
    const { stops, connection } = harness(issued);
    await settle();
    connection.close();
    connection.close();
    expect(FakeSocket.made[0]!.closedWith).toEqual([1000]);
    expect(stops).toEqual(['stopped']);
  });

  it('stops as signed out when the ticket is refused with 401, without retrying', async () => {
    const { stops, timers } = harness(() => Promise.reject(new ApiError(401, 'not_signed_in')));
    await settle();
    expect(stops).toEqual(['signed_out']);
    expect(timers).toEqual([]);
  });

  it('cancels the pending attempt when closed while waiting', async () => {
    const { stops, timers, connection } = harness(offline);
    await settle();
    connection.close();
    expect(timers.map((timer) => timer.cleared)).toEqual([true]);
    expect(stops).toEqual(['stopped']);
  });

  it('does nothing more when closed while the ticket is on its way', async () => {
    let answer!: (value: unknown) => void;
    const { stops, timers, connection } = harness(
      () => new Promise((resolve) => (answer = resolve)),
    );
    connection.close();
    answer({ ticket: 't-1' });
    await settle();
    expect(FakeSocket.made).toEqual([]);
    expect(timers).toEqual([]);
    expect(stops).toEqual(['stopped']);
  });

  it('ignores the close of a socket that was already replaced', async () => {
    const { waits, fire } = harness(issued);
    await settle();
    const first = FakeSocket.made[0]!;
    first.onclose?.({ code: 1006 });
    await fire();
    first.onclose?.({ code: 4001 });
    first.send('{"t":"device.revoked"}');
    expect(waits()).toEqual([500]);
    expect(FakeSocket.made).toHaveLength(2);
  });
});
