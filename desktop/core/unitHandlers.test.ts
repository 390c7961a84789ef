import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startTestService, type TestService } from '../../service/testing/testService';
import { signedInCore } from './testing';

let service: TestService;
let emails = 0;
beforeAll(async () => {
  service = await startTestService();
});
afterAll(() => service.close());

async function coreWithVault() {
  const made = await signedInCore({ service, email: `units${++emails}@example.com` });
  const { client } = await made.core.ensureOpen();
  await client.ensureBaseList('Home');
  const unitId = client.units[0]!.id;
  return { ...made, unitId };
}

const value = <T>(reply: unknown) => (reply as { value: T }).value;

describe('units and their locks', () => {
  it('lists units with their picture and lock settings, and closes one', async () => {
    const made = await coreWithVault();
    const units = value<Record<string, unknown>[]>(await made.core.handle({ type: 'units' }));
    expect(units).toEqual([
      {
        id: made.unitId,
        name: 'Home',
        closed: false,
        locked: false,
        art: expect.any(String),
        lockMinutes: 15,
        openOnUnlock: true,
      },
    ]);
    await expect(made.core.handle({ type: 'closeUnit', unitId: made.unitId })).resolves.toEqual({
      ok: true,
      value: [],
    });
    await expect(made.core.handle({ type: 'status' })).resolves.toMatchObject({
      value: { state: 'locked' },
    });
  });

  it.each([
    [{ type: 'vaultArt', unitId: 7 }, 400, 'bad_request'],
    [{ type: 'vaultArt', unitId: 'x', key: 'no-such-tile' }, 400, 'bad_request'],
    [{ type: 'vaultArt', unitId: 'gone', key: '' }, 404, 'not_found'],
    [{ type: 'openUnit', unitId: 'x' }, 400, 'bad_request'],
    [{ type: 'setLockPrefs', units: [] }, 400, 'bad_request'],
    [
      { type: 'setLockPrefs', units: { a: { lockMinutes: '15', openOnUnlock: true } } },
      400,
      'bad_request',
    ],
    [
      { type: 'setLockPrefs', units: { a: { lockMinutes: 481, openOnUnlock: true } } },
      400,
      'bad_request',
    ],
    [{ type: 'pushToken', kind: 'sms', token: 't' }, 400, 'bad_request'],
    [{ type: 'pushToken', kind: 'fcm', token: '' }, 400, 'bad_request'],
  ])('refuses %o', async (message, status, code) => {
    const made = await coreWithVault();
    await expect(made.core.handle(message)).resolves.toEqual({
      ok: false,
      error: { status, code },
    });
  });

  it('keeps lock preferences on the service', async () => {
    const made = await coreWithVault();
    const reply = await made.core.handle({
      type: 'setLockPrefs',
      units: { [made.unitId]: { lockMinutes: 5, openOnUnlock: false } },
    });
    expect(value(reply)).toEqual({
      defaultMinutes: 15,
      units: [
        { id: made.unitId, name: 'Home', lockMinutes: 5, openOnUnlock: false, locked: false },
      ],
    });
  });

  it('keeps a unit closed for a wrong account password', async () => {
    const made = await coreWithVault();
    const { client } = await made.core.ensureOpen();
    await client.ensureBaseList('Work');
    const work = client.units.find((unit) => unit.name === 'Work')!.id;
    await made.core.handle({ type: 'closeUnit', unitId: work });
    await expect(
      made.core.handle({ type: 'openUnit', unitId: work, password: 'not the password' }),
    ).resolves.toEqual({ ok: false, error: { status: 401, code: 'bad_password' } });
    const units = value<{ name: string; closed: boolean }[]>(
      await made.core.handle({ type: 'units' }),
    );
    expect(units.map((unit) => [unit.name, unit.closed]).sort()).toEqual([
      ['Home', false],
      ['Work', true],
    ]);
  });
});

describe('push registration', () => {
  it('registers once per device, kind and token', async () => {
    const made = await coreWithVault();
    const push = { type: 'pushToken', kind: 'fcm', token: 'token-1' };
    await expect(made.core.handle(push)).resolves.toEqual({
      ok: true,
      value: { registered: true },
    });
    await expect(made.core.handle(push)).resolves.toEqual({
      ok: true,
      value: { registered: false },
    });
    expect(made.commands.state.get('push')).toEqual({
      deviceId: made.device.self.deviceId,
      kind: 'fcm',
      token: 'token-1',
    });
  });
});
