import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startTestService, type TestService } from '../../../service/testing/testService';
import { freshCore, password, passwordAccount, signInWithCode, type FreshCore } from './testing';

let service: TestService;
let emails = 0;
beforeAll(async () => {
  service = await startTestService();
});
afterAll(() => service.close());

const dayMs = 86_400_000;
const pin = '482913';

const errorOf = async (made: FreshCore, message: Record<string, unknown>) => {
  const reply = await made.core.handle(message);
  return reply.ok ? reply : reply.error;
};

/** A signed-in, unlocked core over a fake keychain, with a clock the test moves. */
async function pinCore(options: { withPin?: boolean } = {}) {
  const clock = { time: Date.UTC(2030, 0, 1) };
  const account = await passwordAccount(service, `pin${++emails}@example.com`);
  const made = freshCore(service, { now: () => clock.time });
  await signInWithCode(service, made, account);
  if (options.withPin !== false) await made.ask({ type: 'setPin', pin });
  const record = () => made.commands.state.get('deviceUnlock') as { failures: number } | undefined;
  const keychain = () => made.commands.invoke<string | null>('keystore_get');
  return { ...made, clock, account, record, keychain };
}

describe('setting a PIN', () => {
  it.each([
    ['5 digits', '12345', 'bad_pin_format'],
    ['13 digits', '1234567890123', 'bad_pin_format'],
    ['a letter among the digits', '12a456', 'bad_pin_format'],
    ['a space', '123 456', 'bad_pin_format'],
    ['nothing', undefined, 'bad_pin_format'],
    ['6 digits', '000000', null],
    ['12 digits', '123456789012', null],
    ['a number of 6 digits', 123456, null],
  ])('with %s gives %s', async (_, given, code) => {
    const made = await pinCore({ withPin: false });
    const reply = await made.core.handle({ type: 'setPin', pin: given });
    if (code === null) {
      expect(reply).toMatchObject({ ok: true, value: { pin: true } });
      expect(made.record()).toMatchObject({ userId: made.account.id, failures: 0 });
      await expect(made.keychain()).resolves.toMatch(/^v1\./);
    } else {
      expect(reply).toEqual({ ok: false, error: { status: 400, code } });
      expect(made.record()).toBeUndefined();
    }
  });

  it('is a bad request without a keychain', async () => {
    const account = await passwordAccount(service, `pin${++emails}@example.com`);
    const made = freshCore(service, { without: ['keystore'] });
    await signInWithCode(service, made, account);
    await expect(errorOf(made, { type: 'setPin', pin })).resolves.toEqual({
      status: 400,
      code: 'bad_request',
    });
    await expect(made.ask({ type: 'status' })).resolves.toMatchObject({ canPin: false });
  });

  it('needs an unlocked core, and a keychain that takes the entry', async () => {
    const made = await pinCore({ withPin: false });
    made.commands.fail('keystore_set', 'no secret service');
    await expect(errorOf(made, { type: 'setPin', pin })).resolves.toEqual({
      status: 503,
      code: 'no_keystore',
    });
    expect(made.record()).toBeUndefined();
    made.commands.fail('keystore_set', undefined);
    await made.ask({ type: 'lock' });
    await expect(errorOf(made, { type: 'setPin', pin })).resolves.toEqual({
      status: 423,
      code: 'locked',
    });
  });
});

describe('unlocking with the PIN', () => {
  it('unlocks without opening the reveal window, and removePin removes record and entry', async () => {
    const made = await pinCore();
    await made.ask({ type: 'lock' });
    await expect(made.ask({ type: 'unlockPin', pin })).resolves.toMatchObject({
      state: 'unlocked',
      pin: true,
    });
    await made.ask({ type: 'removePin' });
    expect(made.record()).toBeUndefined();
    await expect(made.keychain()).resolves.toBeNull();
    await made.ask({ type: 'lock' });
    await expect(errorOf(made, { type: 'unlockPin', pin })).resolves.toEqual({
      status: 409,
      code: 'no_pin',
    });
  });

  it('counts four wrong PINs; the fifth removes record and entry; a right one resets the count', async () => {
    const made = await pinCore();
    await made.ask({ type: 'lock' });
    await errorOf(made, { type: 'unlockPin', pin: '000000' });
    await made.ask({ type: 'unlockPin', pin });
    expect(made.record()).toMatchObject({ failures: 0 });
    await made.ask({ type: 'lock' });
    for (let wrong = 1; wrong <= 4; wrong++) {
      await expect(errorOf(made, { type: 'unlockPin', pin: '000000' })).resolves.toEqual({
        status: 401,
        code: 'bad_pin',
      });
      expect(made.record()).toMatchObject({ failures: wrong });
    }
    await expect(errorOf(made, { type: 'unlockPin', pin: '000000' })).resolves.toEqual({
      status: 401,
      code: 'pin_locked_out',
    });
    expect(made.record()).toBeUndefined();
    await expect(made.keychain()).resolves.toBeNull();
    await expect(errorOf(made, { type: 'unlockPin', pin })).resolves.toEqual({
      status: 409,
      code: 'no_pin',
    });
  });

  it('gives ten wrong PINs sent together four "bad_pin", one "pin_locked_out", then "no_pin"', async () => {
    const made = await pinCore();
    await made.ask({ type: 'lock' });
    const replies = await Promise.all(
      Array.from({ length: 10 }, () => errorOf(made, { type: 'unlockPin', pin: '111111' })),
    );
    expect(replies.map((reply) => (reply as { code: string }).code)).toEqual([
      ...Array<string>(4).fill('bad_pin'),
      'pin_locked_out',
      ...Array<string>(5).fill('no_pin'),
    ]);
    expect(made.record()).toBeUndefined();
  });

  it('expires 14 days to the millisecond after the last master-password unlock', async () => {
    const made = await pinCore();
    await made.ask({ type: 'lock' });
    made.clock.time += 14 * dayMs - 1;
    await made.ask({ type: 'unlockPin', pin });
    await made.ask({ type: 'lock' });
    made.clock.time += 1;
    await expect(errorOf(made, { type: 'unlockPin', pin })).resolves.toEqual({
      status: 401,
      code: 'pin_expired',
    });
    expect(made.record()).toBeUndefined();
    await expect(made.keychain()).resolves.toBeNull();
  });

  it('counts the 14 days again from an unlock with the master password', async () => {
    const made = await pinCore();
    await made.ask({ type: 'lock' });
    made.clock.time += 10 * dayMs;
    await made.ask({ type: 'unlock', password });
    await made.ask({ type: 'lock' });
    made.clock.time += 10 * dayMs;
    await expect(made.ask({ type: 'unlockPin', pin })).resolves.toMatchObject({
      state: 'unlocked',
    });
  });

  it('removes the PIN when the keychain entry is empty', async () => {
    const made = await pinCore();
    await made.ask({ type: 'lock' });
    await made.commands.invoke('keystore_remove');
    await expect(errorOf(made, { type: 'unlockPin', pin })).resolves.toEqual({
      status: 401,
      code: 'pin_gone',
    });
    expect(made.record()).toBeUndefined();
  });

  it('keeps the PIN when the keychain cannot be read', async () => {
    const made = await pinCore();
    await made.ask({ type: 'lock' });
    made.commands.fail('keystore_get', 'no secret service');
    await expect(errorOf(made, { type: 'unlockPin', pin })).resolves.toEqual({
      status: 503,
      code: 'no_keystore',
    });
    expect(made.record()).toMatchObject({ failures: 0 });
    made.commands.fail('keystore_get', undefined);
    await expect(made.ask({ type: 'unlockPin', pin })).resolves.toMatchObject({
      state: 'unlocked',
    });
  });

  it('is "signed_out" without an account', async () => {
    await expect(errorOf(freshCore(service), { type: 'unlockPin', pin })).resolves.toEqual({
      status: 401,
      code: 'signed_out',
    });
  });
});
