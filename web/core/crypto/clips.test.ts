import { describe, expect, it } from 'vitest';
import { openClip, sealClip, type OpenClipInput } from './clips';
import { SIGNATURE_CONTEXTS } from './constants';
import {
  accountSigningKey,
  devicePublicKeys,
  newDeviceKeys,
  signDeviceCertificate,
  type DeviceKeys,
} from './devices';
import { b64uEncode, randomKey, utf8 } from './encoding';
import { signDetached } from './signing';
import { expectCryptoError } from './testing';
import { sealToPublicKey } from './wrapping';

const now = 1_700_000_000_000;

async function setup() {
  const account = await accountSigningKey(await randomKey());
  const [senderDevice, targetDevice] = [await newDeviceKeys(), await newDeviceKeys()];
  const senderKeys = await devicePublicKeys(senderDevice);
  const targetKeys = await devicePublicKeys(targetDevice);
  const certificate = await signDeviceCertificate(account, 'phone', senderKeys);
  const clip = await sealClip({
    sender: { deviceId: 'phone', device: senderDevice },
    target: { deviceId: 'laptop', boxPublicKey: targetKeys.boxPublicKey },
    itemId: 'item-1',
    field: 'password',
    value: 's3cret',
    now,
  });
  const input: OpenClipInput = {
    message: { ...clip, fromDeviceId: 'phone' },
    sender: { deviceId: 'phone', ...senderKeys, certificate },
    userSignPublicKey: await b64uEncode(account.publicKey),
    targetDeviceId: 'laptop',
    targetDevice,
    seen: new Set(),
    now,
  };
  /** A clip with an arbitrary inner message, properly sealed and signed by the sender. */
  const forge = async (inner: unknown) => {
    const sealed = await sealToPublicKey(targetKeys.boxPublicKey, utf8(JSON.stringify(inner)));
    const signature = await signDetached(
      senderDevice.signKeyPair.privateKey,
      SIGNATURE_CONTEXTS.clipMessage,
      clip.id,
      'phone',
      'laptop',
      sealed,
    );
    return { ...input, message: { ...input.message, sealed, signature } };
  };
  return { clip, input, forge, senderDevice: senderDevice as DeviceKeys };
}

describe('clips', () => {
  it('seal a field value for another device and open it there once', async () => {
    const { clip, input } = await setup();
    expect(clip.id).toMatch(/^[\w-]{22}$/);
    expect(await openClip(input)).toEqual({
      itemId: 'item-1',
      field: 'password',
      value: 's3cret',
      ts: now,
    });
    expect(input.seen.has(clip.id)).toBe(true);
    await expectCryptoError(openClip(input), 'CLIP_REPLAY', 'Clip message was already received');
  });

  it('refuse anything but text', async () => {
    const device = await newDeviceKeys();
    const { boxPublicKey } = await devicePublicKeys(device);
    const sending = sealClip({
      sender: { deviceId: 'a', device },
      target: { deviceId: 'b', boxPublicKey },
      itemId: 'i',
      field: 'f',
      value: 5 as never,
      now,
    });
    await expectCryptoError(sending, 'BAD_INPUT', 'Only text can be sent to a clipboard');
  });

  it.each([
    ['30 s in the future', 30_000, true],
    ['30.001 s in the future', 30_001, false],
    ['120 s in the past', -120_000, true],
    ['120.001 s in the past', -120_001, false],
  ])('accept a clip stamped %s only within the window', async (_case, stampAhead, accepted) => {
    const { input } = await setup();
    const opening = openClip({ ...input, now: now - stampAhead });
    if (accepted) await expect(opening).resolves.toMatchObject({ value: 's3cret' });
    else await expectCryptoError(opening, 'CLIP_EXPIRED', 'Clip message is too old');
  });

  it.each<[string, (i: OpenClipInput) => Promise<OpenClipInput> | OpenClipInput, string, string]>([
    [
      'another sender id on the message',
      (i) => ({ ...i, message: { ...i.message, fromDeviceId: 'tablet' } }),
      'CLIP_MISMATCH',
      'Message and sender device differ',
    ],
    [
      'a sender certified by another account',
      async (i) => ({
        ...i,
        userSignPublicKey: await b64uEncode((await accountSigningKey(await randomKey())).publicKey),
      }),
      'BAD_SIGNATURE',
      'Signature does not match',
    ],
    [
      'a changed sealed text',
      (i) => ({ ...i, message: { ...i.message, sealed: `${i.message.sealed.slice(0, -2)}AA` } }),
      'BAD_SIGNATURE',
      'Signature does not match',
    ],
    [
      'another target device id',
      (i) => ({ ...i, targetDeviceId: 'desktop' }),
      'BAD_SIGNATURE',
      'Signature does not match',
    ],
    [
      'the wrong target keys',
      async (i) => ({ ...i, targetDevice: await newDeviceKeys() }),
      'UNWRAP_FAILED',
      'Sealed value could not be opened (wrong key or tampered data)',
    ],
  ])('refuse %s', async (_case, change, code, message) => {
    const { input } = await setup();
    await expectCryptoError(openClip(await change(input)), code, message);
  });

  it.each<[string, (id: string) => unknown, string, string]>([
    [
      'a re-addressed message',
      (id) => ({ id, from: 'phone', to: 'tablet', itemId: 'i', field: 'f', value: 'v', ts: now }),
      'CLIP_MISMATCH',
      'Clip message was re-addressed',
    ],
    [
      'another message id inside',
      () => ({
        id: 'x',
        from: 'phone',
        to: 'laptop',
        itemId: 'i',
        field: 'f',
        value: 'v',
        ts: now,
      }),
      'CLIP_MISMATCH',
      'Clip message was re-addressed',
    ],
    [
      'a value that is not text',
      (id) => ({ id, from: 'phone', to: 'laptop', itemId: 'i', field: 'f', value: 1, ts: now }),
      'CORRUPT_ITEM',
      'Clip message content is not valid',
    ],
    [
      'a time that is not a number',
      (id) => ({
        id,
        from: 'phone',
        to: 'laptop',
        itemId: 'i',
        field: 'f',
        value: 'v',
        ts: String(now),
      }),
      'CORRUPT_ITEM',
      'Clip message content is not valid',
    ],
    [
      'content that is not an object',
      () => 'text',
      'CORRUPT_ITEM',
      'Clip message content is not valid',
    ],
  ])('refuse %s even when sealed and signed by the sender', async (_case, inner, code, message) => {
    const { clip, forge } = await setup();
    await expectCryptoError(openClip(await forge(inner(clip.id))), code, message);
  });
});
