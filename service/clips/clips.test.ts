import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  createApiClient,
  createTokenAuth,
  type ServiceClient,
  type TokenSet,
} from '../../web/core/api';
import { sendAuditEvents } from '../../web/core/audit';
import { receiveClips, sendClip, type ClipWireMessage } from '../../web/core/clips';
import {
  b64uEncode,
  devicePublicKeys,
  encryptDeviceName,
  newDeviceKeys,
  newSignKeyPair,
  sealClip,
  signDeviceCertificate,
} from '../../web/core/crypto';
import { listDevices, otherDevices, registerDevice, type Device } from '../../web/core/devices';
import { failureOf } from '../testing/accounts';
import { accountWithKeys, addDevice, type TestAccount, type TestDevice } from '../testing/devices';
import { startTestService, type TestService } from '../testing/testService';

let service: TestService;
let ann: TestAccount;
let laptop: TestDevice;
let phone: TestDevice;
beforeEach(async () => {
  service = await startTestService();
  ann = await accountWithKeys(service, 'ann@example.com');
  laptop = await addDevice(service, ann, 'Laptop');
  phone = await addDevice(service, ann, 'Phone', 'android');
});
afterEach(() => service.close());

/** A client that keeps the body of every clip it posts. */
function recordingClips(http: ServiceClient) {
  const posted: ClipWireMessage[] = [];
  const client: ServiceClient = {
    ...http,
    post: (path, body) => {
      if (path === '/api/clip') posted.push(body as ClipWireMessage);
      return http.post(path, body);
    },
  };
  return { client, posted };
}

/** A device registered under the account whose certificate was made with a key that is not the account's. */
async function uncertifiedDevice(): Promise<TestDevice> {
  const device = await newDeviceKeys();
  const keys = await devicePublicKeys(device);
  const deviceId = 'rogue-1';
  const certificate = await signDeviceCertificate(await newSignKeyPair(), deviceId, keys);
  const encryptedName = await encryptDeviceName(ann.vmk, deviceId, 'Rogue');
  await ann.app.post('/api/devices', {
    id: deviceId,
    platform: 'linux',
    encryptedName,
    ...keys,
    certificate,
  });
  const tokens = await ann.app.post<TokenSet>(`/api/devices/${deviceId}/tokens`);
  const auth = createTokenAuth({ base: service.url, deviceId, device, tokens });
  return { self: { deviceId, device }, http: createApiClient({ base: service.url, auth }), tokens };
}

const receive = (
  devices: readonly Device[],
  seen: Set<string>,
  refreshDevices?: () => Promise<Device[]>,
) => receiveClips(phone.http, { self: phone.self, vmk: ann.vmk, devices, seen, refreshDevices });

describe('devices and clips through the service', () => {
  it('lists the devices with their names, trust and which one is asking', async () => {
    const devices = await listDevices(laptop.http, { vmk: ann.vmk });
    expect(
      devices.map(({ id, name, platform, trusted, current, revokedAt }) => ({
        id,
        name,
        platform,
        trusted,
        current,
        revokedAt,
      })),
    ).toEqual([
      {
        id: laptop.self.deviceId,
        name: 'Laptop',
        platform: 'linux',
        trusted: true,
        current: true,
        revokedAt: null,
      },
      {
        id: phone.self.deviceId,
        name: 'Phone',
        platform: 'android',
        trusted: true,
        current: false,
        revokedAt: null,
      },
    ]);
    expect(otherDevices(devices, laptop.self.deviceId).map((device) => device.id)).toEqual([
      phone.self.deviceId,
    ]);

    // A device whose name does not decrypt and whose certificate does not verify is listed nameless and untrusted.
    const keys = await devicePublicKeys(await newDeviceKeys());
    await ann.app.post('/api/devices', {
      id: 'odd-1',
      platform: 'web',
      encryptedName: 'v1.name',
      ...keys,
      certificate: Buffer.alloc(64, 7).toString('base64url'),
    });
    const odd = (await listDevices(laptop.http, { vmk: ann.vmk })).find(
      (device) => device.id === 'odd-1',
    );
    expect(odd).toMatchObject({ name: '', trusted: false, current: false });
    expect(otherDevices([odd!], laptop.self.deviceId)).toEqual([]);
  });

  it('delivers a clip once and refuses it when it is replayed', async () => {
    const devices = await listDevices(laptop.http, { vmk: ann.vmk });
    const target = devices.find((device) => device.id === phone.self.deviceId)!;
    const { client, posted } = recordingClips(laptop.http);
    await sendClip(client, {
      sender: laptop.self,
      target,
      itemId: 'item-1',
      field: 'password',
      value: 's3cret',
    });

    const seen = new Set<string>();
    const from = { id: laptop.self.deviceId, name: 'Laptop', platform: 'linux' };
    expect(await receive(devices, seen)).toEqual([
      { itemId: 'item-1', field: 'password', value: 's3cret', ts: expect.any(Number), from },
    ]);
    expect(await receive(devices, seen)).toEqual([]);

    // The same message handed in again (the service keeps ids only until delivery) is refused by the receiver.
    await laptop.http.post('/api/clip', posted[0]);
    expect(await failureOf(laptop.http.post('/api/clip', posted[0]))).toMatchObject({
      status: 409,
      code: 'clip_exists',
    });
    expect(await receive(devices, seen)).toEqual([{ error: 'CLIP_REPLAY', from }]);
  });

  it('reports a clip from an uncertified device and still delivers the others', async () => {
    const rogue = await uncertifiedDevice();
    const devices = await listDevices(phone.http, { vmk: ann.vmk });
    expect(devices.find((device) => device.id === rogue.self.deviceId)).toMatchObject({
      trusted: false,
      name: 'Rogue',
    });
    expect(otherDevices(devices, laptop.self.deviceId).map((device) => device.id)).toEqual([
      phone.self.deviceId,
    ]);
    const target = devices.find((device) => device.id === phone.self.deviceId)!;

    // The rogue device cannot send through sendClip (its own list distrusts itself), so it seals by hand.
    const message = await sealClip({
      sender: rogue.self,
      target: { deviceId: target.id, boxPublicKey: target.boxPublicKey },
      itemId: 'i',
      field: 'f',
      value: 'bait',
      now: Date.now(),
    });
    await rogue.http.post('/api/clip', {
      ...message,
      fromDeviceId: rogue.self.deviceId,
      toDeviceId: target.id,
    });
    await sendClip(laptop.http, {
      sender: laptop.self,
      target,
      itemId: 'item-2',
      field: 'username',
      value: 'ann',
    });

    expect(await receive(devices, new Set())).toEqual([
      {
        error: 'UNKNOWN_SENDER',
        from: { id: rogue.self.deviceId, name: 'Rogue', platform: 'linux' },
      },
      {
        itemId: 'item-2',
        field: 'username',
        value: 'ann',
        ts: expect.any(Number),
        from: { id: laptop.self.deviceId, name: 'Laptop', platform: 'linux' },
      },
    ]);
  });

  it('lists the devices again once for senders it does not know yet', async () => {
    const devices = await listDevices(phone.http, { vmk: ann.vmk });
    const target = devices.find((device) => device.id === phone.self.deviceId)!;
    const tablet = await addDevice(service, ann, 'Tablet');
    const hidden = await addDevice(service, ann, 'Hidden');
    await sendClip(tablet.http, {
      sender: tablet.self,
      target,
      itemId: 'a',
      field: 'password',
      value: '1',
    });
    await sendClip(hidden.http, {
      sender: hidden.self,
      target,
      itemId: 'b',
      field: 'password',
      value: '2',
    });

    let refreshes = 0;
    const refresh = async () => {
      refreshes += 1;
      return (await listDevices(phone.http, { vmk: ann.vmk })).filter(
        (device) => device.id !== hidden.self.deviceId,
      );
    };
    const received = await receive(devices, new Set(), refresh);
    expect(received).toEqual([
      {
        itemId: 'a',
        field: 'password',
        value: '1',
        ts: expect.any(Number),
        from: { id: tablet.self.deviceId, name: 'Tablet', platform: 'linux' },
      },
      { error: 'UNKNOWN_SENDER', from: { id: hidden.self.deviceId, name: '', platform: '' } },
    ]);
    expect(refreshes).toBe(1);
  });

  it('refuses clips that the sender did not sign, that speak for another device or go to a stranger', async () => {
    const devices = await listDevices(laptop.http, { vmk: ann.vmk });
    const target = devices.find((device) => device.id === phone.self.deviceId)!;
    const message = await sealClip({
      sender: laptop.self,
      target: { deviceId: target.id, boxPublicKey: target.boxPublicKey },
      itemId: 'i',
      field: 'f',
      value: 'v',
      now: Date.now(),
    });
    const body = { ...message, fromDeviceId: laptop.self.deviceId, toDeviceId: target.id };
    const bo = await accountWithKeys(service, 'bo@example.com');
    const boDevice = await addDevice(service, bo, 'Bo');
    const otherSignature = (
      await sealClip({
        sender: phone.self,
        target: { deviceId: target.id, boxPublicKey: target.boxPublicKey },
        itemId: 'i',
        field: 'f',
        value: 'v',
        now: 0,
      })
    ).signature;
    expect(
      await failureOf(laptop.http.post('/api/clip', { ...body, signature: otherSignature })),
    ).toMatchObject({ status: 400, code: 'bad_signature' });
    expect(await failureOf(phone.http.post('/api/clip', body))).toMatchObject({
      status: 403,
      code: 'forbidden',
    });
    expect(
      await failureOf(
        laptop.http.post('/api/clip', { ...body, toDeviceId: boDevice.self.deviceId }),
      ),
    ).toMatchObject({ status: 400 });
    expect(
      await failureOf(laptop.http.get(`/api/clip?deviceId=${phone.self.deviceId}`)),
    ).toMatchObject({ status: 403 });
    expect(
      await failureOf(boDevice.http.get(`/api/clip?deviceId=${phone.self.deviceId}`)),
    ).toMatchObject({ status: 403 });
    const untrusted = { ...target, trusted: false };
    expect(
      await failureOf(
        sendClip(laptop.http, {
          sender: laptop.self,
          target: untrusted,
          itemId: 'i',
          field: 'f',
          value: 'v',
        }),
      ),
    ).toMatchObject({ status: 400, code: 'bad_request' });
  });

  it('forgets clips that were not collected within two minutes', async () => {
    const devices = await listDevices(laptop.http, { vmk: ann.vmk });
    const target = devices.find((device) => device.id === phone.self.deviceId)!;
    await sendClip(laptop.http, {
      sender: laptop.self,
      target,
      itemId: 'i',
      field: 'f',
      value: 'v',
    });
    service.advance(120_000);
    expect(await receive(devices, new Set())).toEqual([]);
  });

  it('removes a device: it is listed as revoked, no longer offered, and refused', async () => {
    await ann.app.del(`/api/devices/${phone.self.deviceId}`);
    const devices = await listDevices(laptop.http, { vmk: ann.vmk });
    expect(devices.find((device) => device.id === phone.self.deviceId)?.revokedAt).toBe(
      service.now(),
    );
    expect(otherDevices(devices, laptop.self.deviceId)).toEqual([]);
    expect(await failureOf(phone.http.get('/api/devices'))).toMatchObject({
      status: 401,
      code: 'device_revoked',
    });
    const bo = await accountWithKeys(service, 'bo@example.com');
    expect(await failureOf(bo.app.del(`/api/devices/${laptop.self.deviceId}`))).toMatchObject({
      status: 404,
    });
  });
});

describe('signed audit events', () => {
  const events = [
    { action: 'item.copy', itemId: 'item-1', field: 'password', at: '2030-01-01T00:00:00.000Z' },
    { action: 'item.send', itemId: 'item-1', at: '2030-01-01T00:00:01.000Z' },
  ];

  it('are accepted when the device signed them, and refused otherwise', async () => {
    expect(await sendAuditEvents(laptop.http, { self: laptop.self, events })).toBe(2);
    const forged = sendAuditEvents(laptop.http, {
      self: { deviceId: laptop.self.deviceId, device: phone.self.device },
      events,
    });
    expect(await failureOf(forged)).toMatchObject({ status: 400, code: 'bad_signature' });
    expect(
      await failureOf(sendAuditEvents(phone.http, { self: laptop.self, events })),
    ).toMatchObject({ status: 403 });
  });

  it('send nothing for an empty batch', async () => {
    const refusing = {
      post: () => Promise.reject(new Error('no request expected')),
    } as unknown as ServiceClient;
    expect(await sendAuditEvents(refusing, { self: laptop.self, events: [] })).toBe(0);
  });
});

describe('account signing key', () => {
  it('is published once and then only checked', async () => {
    const other = await b64uEncode((await newSignKeyPair()).publicKey);
    expect(
      await failureOf(ann.app.put('/api/me/sign-key', { signPublicKey: other })),
    ).toMatchObject({ status: 409, code: 'sign_key_exists' });
    const bo = await accountWithKeys(service, 'bo@example.com');
    // A device registered with Ann's master key under Bo's account fails the check against Bo's published key.
    await addDevice(service, bo, 'Bo laptop');
    const me = await bo.app.get<{ signPublicKey: string }>('/api/me');
    await expect(
      registerDevice(bo.app, { vmk: ann.vmk, me, platform: 'linux', name: 'x' }),
    ).rejects.toMatchObject({ code: 'KEY_MISMATCH' });
  });
});
