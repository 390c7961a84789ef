import { useEffect, useId, useState } from 'preact/hooks';
import { useApp } from '../../pageKit/AppContext';
import { otherDevices } from '../../core/devices';
import { errorMessage } from '../../core/errors';
import { isCurrentItem, type ItemValue } from '../../core/items';
import { totpCode } from '../../core/otp';
import type { DecryptedItem } from '../../core/vault';
import { Button } from '../../ui/Button';

export interface SendableField {
  field: string;
  label: string;
  custom?: boolean;
}

export const NO_TARGETS =
  'None of your other devices can receive right now. Sign in to Tessalock on another device, then try again.';
export const REMOVED_DEVICE =
  'Nothing was sent: that device, or this browser, has been removed from your devices.';

/** The fields of an item that may be sent, in the order they are offered. */
export function sendableFields(value: ItemValue, fillOnly: boolean): SendableField[] {
  const fields: SendableField[] = [];
  if (value.fields.username) fields.push({ field: 'username', label: 'Username' });
  if (value.fields.password && !fillOnly) fields.push({ field: 'password', label: 'Password' });
  if (!isCurrentItem(value)) return fields;
  if (value.totp) fields.push({ field: 'totp', label: 'One-time code' });
  value.custom.forEach((entry, index) => {
    if (entry.value)
      fields.push({
        field: `custom:${index}`,
        label: entry.name || `Field ${index + 1}`,
        custom: true,
      });
  });
  return fields;
}

/** The text sent for a field: a one-time code as computed now. */
function sentValue(value: ItemValue, field: string): string {
  if (field === 'totp') return isCurrentItem(value) && value.totp ? totpCode(value.totp).code : '';
  if (field.startsWith('custom:'))
    return isCurrentItem(value) ? (value.custom[Number(field.slice(7))]?.value ?? '') : '';
  return value.fields[field] ?? '';
}

export function SendToDevice({
  item,
  fillOnly = false,
}: {
  item: Pick<DecryptedItem, 'id' | 'value'>;
  fillOnly?: boolean;
}) {
  const app = useApp();
  const id = useId();
  const [open, setOpen] = useState(false);
  const [what, setWhat] = useState('');
  const [to, setTo] = useState('');
  const [sending, setSending] = useState(false);
  const [result, setResult] = useState<string | null>(null);
  useEffect(() => {
    setOpen(false);
    setResult(null);
  }, [item.id]);

  const { device } = app;
  const fields = sendableFields(item.value, fillOnly);
  if (!device.ready || fields.length === 0) return null;
  const targets = device.self ? otherDevices(device.devices, device.self.deviceId) : [];
  const chosenField = fields.find((one) => one.field === what) ?? fields[0]!;
  const target = targets.find((one) => one.id === to) ?? targets[0];

  if (!open) {
    return (
      <Button
        type="button"
        onClick={() => {
          setOpen(true);
          setResult(null);
          app.reloadDevices().catch((failure: unknown) => setResult(errorMessage(failure, app)));
        }}
      >
        Send to another device
      </Button>
    );
  }

  async function send(event: Event) {
    event.preventDefault();
    if (!target || sending) return;
    setSending(true);
    try {
      await app.send(target, item.id, chosenField.field, sentValue(item.value, chosenField.field));
      setResult(`${chosenField.label} sent to ${target.name}. It waits there for two minutes.`);
    } catch (failure) {
      const { status, code } = failure as { status?: number; code?: string };
      if (status === 404 || code === 'no_device') {
        // The sentence says what happened; a list that could not be read again stays as it was.
        void app.reloadDevices().catch(() => undefined);
        setResult(REMOVED_DEVICE);
      } else setResult(errorMessage(failure, app));
    } finally {
      setSending(false);
    }
  }

  const close = (
    <Button type="button" onClick={() => setOpen(false)}>
      Close
    </Button>
  );
  return (
    <form class="send-to-device" aria-labelledby={`${id}-title`} onSubmit={send}>
      <h3 id={`${id}-title`}>Send to another device</h3>
      {!device.self ? (
        <p>
          This browser is not set up as one of your devices
          {device.limit !== null && ` (your organisation allows ${device.limit})`}, so it cannot
          send.
        </p>
      ) : targets.length === 0 ? (
        <p>{NO_TARGETS}</p>
      ) : (
        <>
          <div class="field">
            <label for={`${id}-what`}>What</label>
            <select
              id={`${id}-what`}
              value={chosenField.field}
              onChange={(event) => setWhat(event.currentTarget.value)}
            >
              {fields.map((one) => (
                <option key={one.field} value={one.field}>
                  {one.label}
                </option>
              ))}
            </select>
          </div>
          <div class="field">
            <label for={`${id}-to`}>To</label>
            <select
              id={`${id}-to`}
              value={target?.id}
              onChange={(event) => setTo(event.currentTarget.value)}
            >
              {targets.map((one) => (
                <option key={one.id} value={one.id}>
                  {one.name}
                </option>
              ))}
            </select>
          </div>
        </>
      )}
      {result && <p role="status">{result}</p>}
      <div class="button-row">
        {device.self && targets.length > 0 && (
          <Button variant="primary" disabled={sending}>
            Send
          </Button>
        )}
        {close}
      </div>
    </form>
  );
}
