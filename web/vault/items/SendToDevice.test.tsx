// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AppContext, idleAppContext } from '../../pageKit/AppContext';
import type { DeviceState } from '../../pageKit/deviceRuntime';
import { ApiError } from '../../core/api';
import type { Device } from '../../core/devices';
import { errorMessage } from '../../core/errors';
import { blankItem, type ItemValueV2 } from '../../core/items';
import { button, click, mount, pageText, queryButton, unmountAll, until } from '../../ui/testing';
import { NO_TARGETS, REMOVED_DEVICE, SendToDevice, sendableFields } from './SendToDevice';

afterEach(unmountAll);

const value: ItemValueV2 = {
  ...blankItem('login'),
  title: 'Shop',
  fields: { username: 'ann', password: 'pw', notes: '' },
  custom: [
    { name: '', value: 'x', hidden: false },
    { name: 'Empty', value: '', hidden: false },
  ],
};
const phone = { id: 'd2', name: 'Phone', trusted: true, revokedAt: null } as Device;
const self = { deviceId: 'd1' } as DeviceState['self'];

async function panel(
  device: Partial<DeviceState>,
  send = vi.fn(async () => {}),
  reloadDevices = vi.fn(async () => {}),
) {
  const app = {
    ...idleAppContext(),
    device: { self, devices: [phone], limit: null, ready: true, revoked: false, ...device },
    send,
    reloadDevices,
  };
  const root = await mount(
    <AppContext.Provider value={app}>
      <SendToDevice item={{ id: 'i1', value }} />
    </AppContext.Provider>,
  );
  return { root, send, reloadDevices };
}

describe('SendToDevice', () => {
  it.each([
    [false, ['username', 'password', 'custom:0']],
    [true, ['username', 'custom:0']],
  ])('fill-only %s offers %j', (fillOnly, fields) => {
    expect(sendableFields(value, fillOnly).map((one) => one.field)).toEqual(fields);
    expect(sendableFields(value, fillOnly).at(-1)!.label).toBe('Field 1');
  });

  it('shows nothing before the device list is ready', async () => {
    const { root } = await panel({ ready: false });
    expect(pageText(root)).toBe('');
  });

  it.each<[string, Partial<DeviceState>, string]>([
    [
      'no device of its own',
      { self: null, limit: 3 },
      'This browser is not set up as one of your devices (your organisation allows 3), so it cannot send.',
    ],
    ['no targets', { devices: [] }, NO_TARGETS],
  ])('%s', async (_name, device, sentence) => {
    const { root, reloadDevices } = await panel(device);
    await click(button(root, 'Send to another device'));
    expect(reloadDevices).toHaveBeenCalled();
    expect(pageText(root)).toContain(sentence);
    expect(queryButton(root, 'Send')).toBeUndefined();
  });

  it('says why the device list could not be read again', async () => {
    const offline = new ApiError(0, 'offline');
    const { root } = await panel(
      {},
      undefined,
      vi.fn(async () => Promise.reject(offline)),
    );
    await click(button(root, 'Send to another device'));
    await until(() => pageText(root).includes(errorMessage(offline)));
  });

  it('sends the first field to the first device', async () => {
    const { root, send } = await panel({});
    await click(button(root, 'Send to another device'));
    await click(button(root, 'Send'));
    await until(() =>
      pageText(root).includes('Username sent to Phone. It waits there for two minutes.'),
    );
    expect(send).toHaveBeenCalledWith(phone, 'i1', 'username', 'ann');
  });

  it('reloads the devices when the target is gone', async () => {
    const refused = vi.fn(async () => {
      throw Object.assign(new Error('gone'), { code: 'no_device' });
    });
    const { root, reloadDevices } = await panel({}, refused);
    await click(button(root, 'Send to another device'));
    reloadDevices.mockClear();
    await click(button(root, 'Send'));
    await until(() => pageText(root).includes(REMOVED_DEVICE));
    expect(reloadDevices).toHaveBeenCalled();
    expect(queryButton(root, 'Close')).toBeDefined();
  });
});
