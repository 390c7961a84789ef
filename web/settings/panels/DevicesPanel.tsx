import { useEffect, useState } from 'preact/hooks';
import { useApp } from '../../pageKit/AppContext';
import { Link } from '../../pageKit/router';
import { formatMediumDate } from '../../core/dates';
import { removeDevice, type Device } from '../../core/devices';
import { Button } from '../../ui/Button';
import { ProblemLine } from '../../ui/ProblemLine';
import { failureSentence, useRunner } from '../../ui/runner';
import { staleDevices } from './staleDevices';

const nameOf = (device: Device) => device.name || 'Unnamed device';
const seenAt = (device: Device) => device.lastSeenAt ?? device.createdAt;

/** This account's devices: the table, removal of one, and clean-up of stale ones. */
export function DevicesPanel() {
  const { http, expired, device: state, reloadDevices } = useApp();
  const runner = useRunner({ expired });
  const [asking, setAsking] = useState<string | null>(null);
  const [askingStale, setAskingStale] = useState(false);

  const reload = () =>
    reloadDevices().catch((failure: unknown) =>
      runner.setProblem(failureSentence(failure, { expired })),
    );
  useEffect(() => {
    void reload();
  }, []);
  if (!state.ready) return null;

  const ownId = state.self?.deviceId ?? null;
  const active = state.devices.filter((device) => device.revokedAt === null);
  const own = active.filter((device) => device.id === ownId);
  const others = active
    .filter((device) => device.id !== ownId)
    .sort((a, b) => seenAt(b) - seenAt(a));
  const rows = [...own, ...others];
  const stale = staleDevices(active, ownId, Date.now());

  const removeOne = async (id: string) => {
    setAsking(null);
    await runner.run(() => removeDevice(http, id));
    await reload();
  };
  const removeStale = async () => {
    setAskingStale(false);
    await runner.run(async () => {
      try {
        for (const device of stale) await removeDevice(http, device.id);
      } finally {
        await reload();
      }
    });
  };
  const count = stale.length;

  return (
    <section class="settings-panel" aria-labelledby="devices-heading">
      <h2 id="devices-heading">Devices</h2>
      <ProblemLine problem={runner.problem} />
      <p>
        Browsers and apps where your vault is set up. You can send a password to any of them from an
        item. <Link to="/download">Get the apps</Link> for your browser, computer or phone.
      </p>
      {!state.self && (
        <p>
          This browser is not set up as a device
          {state.limit !== null &&
            `: your organisation allows ${state.limit}, and they are all in use`}
          . Everything else works as usual.
        </p>
      )}
      {count > 0 && !askingStale && (
        <p>
          {count === 1 ? '1 device looks' : `${count} devices look`} old or duplicated (not seen for
          30 days, or an older copy of the same device).{' '}
          <Button type="button" disabled={runner.busy} onClick={() => setAskingStale(true)}>
            Remove stale devices
          </Button>
        </p>
      )}
      {count > 0 && askingStale && (
        <div role="group" aria-label="Remove stale devices">
          <p>
            Remove {count} old or duplicate device(s): {stale.map(nameOf).join(', ')}? Removing
            stops a device syncing, but it keeps what it already has. You can set it up again at any
            time.
          </p>
          <Button
            type="button"
            variant="danger"
            disabled={runner.busy}
            onClick={() => void removeStale()}
          >
            Yes, remove {count}
          </Button>{' '}
          <Button type="button" onClick={() => setAskingStale(false)}>
            Keep them
          </Button>
        </div>
      )}
      {rows.length === 0 ? (
        <p>No devices yet.</p>
      ) : (
        <div class="table-scroll">
          <table class="devices-table">
            <caption>Your devices</caption>
            <thead>
              <tr>
                <th scope="col">Device</th>
                <th scope="col">Type</th>
                <th scope="col">Added</th>
                <th scope="col">Last seen</th>
                <th scope="col">
                  <span class="sr-only">Action</span>
                </th>
              </tr>
            </thead>
            <tbody>
              {rows.map((device) => (
                <tr key={device.id}>
                  <td>
                    {nameOf(device)}
                    {device.id === ownId && ' (this browser)'}
                    {!device.trusted &&
                      ' Not verified as yours: Tessalock will not send to it. Remove it unless you know what it is.'}
                  </td>
                  <td>{device.platform}</td>
                  <td>{formatMediumDate(device.createdAt)}</td>
                  <td>
                    {device.lastSeenAt !== null ? formatMediumDate(device.lastSeenAt) : 'Never'}
                  </td>
                  <td>
                    {asking === device.id ? (
                      <div role="group" aria-label={`Remove ${nameOf(device)}`}>
                        <p>
                          Remove? If it was lost or stolen, change your password too: removing it
                          stops it syncing, but it keeps what it already has.
                        </p>
                        <Button
                          type="button"
                          variant="danger"
                          disabled={runner.busy}
                          onClick={() => void removeOne(device.id)}
                        >
                          Yes, remove
                        </Button>{' '}
                        <Button type="button" onClick={() => setAsking(null)}>
                          Keep it
                        </Button>
                      </div>
                    ) : (
                      <Button
                        type="button"
                        variant="danger"
                        aria-label={`Remove ${nameOf(device)}`}
                        disabled={runner.busy}
                        onClick={() => setAsking(device.id)}
                      >
                        Remove
                      </Button>
                    )}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}
