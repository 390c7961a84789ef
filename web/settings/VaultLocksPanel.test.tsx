// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AppContext, idleAppContext } from '../pageKit/AppContext';
import type { UnitSetting } from '../core/prefs';
import type { VaultClient } from '../core/vault';
import { button, click, mount, pageText, problemOf, type, unmountAll, until } from '../ui/testing';
import { VaultLocksPanel } from './VaultLocksPanel';

afterEach(unmountAll);

const defaults = (id: string, locked: boolean): UnitSetting => ({
  lockMinutes: 15,
  openOnUnlock: id === 'home' && !locked,
});

/** A passwords client with a personal vault, one with its own password, and the incoming unit. */
function fakeClient(stored: Record<string, UnitSetting> = {}) {
  let units = { ...stored };
  const list = [
    { id: 'home', kind: 'personal', role: 'owner', name: 'Home', closed: false },
    { id: 'safe', kind: 'personal', role: 'owner', name: 'Safe', closed: true, locked: true },
    { id: 'shared', kind: 'group', role: 'member', name: '', closed: false },
  ];
  const savePrefs = vi.fn(async (prefs: { units: Record<string, UnitSetting> }) => {
    units = prefs.units;
    return prefs;
  });
  const client = {
    units: list,
    vaults: [],
    folders: [],
    items: () => [],
    sync: async () => ({ online: true }),
    loadPrefs: async () => ({ v: 1, units }),
    savePrefs,
    locks: {
      get prefs() {
        return { v: 1, units };
      },
      settingsFor: (id: string) =>
        units[id] ?? defaults(id, list.find((unit) => unit.id === id)!.locked === true),
    },
    /** Another device stores a change. */
    storeElsewhere(id: string, setting: UnitSetting) {
      units = { ...units, [id]: setting };
    },
  };
  return client;
}

async function panel(client: ReturnType<typeof fakeClient>) {
  const context = {
    ...idleAppContext(),
    passwords: () => Promise.resolve(client as unknown as VaultClient),
  };
  const root = await mount(
    <AppContext.Provider value={context}>
      <VaultLocksPanel />
    </AppContext.Provider>,
  );
  await until(() => pageText(root).includes('Vault locks'));
  return root;
}

const byName = <E extends Element>(root: ParentNode, name: string) =>
  root.querySelector<E>(`[aria-label="${name}"]`)!;

describe('vault locks panel', () => {
  it('shows a row per unit, the incoming one as "Shared with me"', async () => {
    const root = await panel(fakeClient({ home: { lockMinutes: 90, openOnUnlock: true } }));
    expect(byName<HTMLInputElement>(root, 'Lock Home after (minutes)').value).toBe('90');
    expect(byName<HTMLInputElement>(root, 'Lock Shared with me after (minutes)').value).toBe('15');
    expect(byName<HTMLSelectElement>(root, 'Quick lock time for Home').options[0]!.text).toBe(
      '90 minutes',
    );
    const safe = byName<HTMLInputElement>(root, 'Open Safe when I unlock');
    expect([safe.checked, safe.disabled]).toEqual([false, true]);
    expect(pageText(root)).toContain('A vault with its own password always asks for it.');
  });

  it.each(['0', '43201', '2.5'])('refuses to save a lock time of %s', async (minutes) => {
    const client = fakeClient();
    const root = await panel(client);
    await type(byName(root, 'Lock Home after (minutes)'), minutes);
    await click(button(root, 'Save'));
    await until(() => problemOf(root) !== null);
    expect(problemOf(root)).toBe('Lock times are between 1 minute and 30 days (43200 minutes).');
    expect(client.savePrefs).not.toHaveBeenCalled();
  });

  it("saves what was touched and keeps another device's change", async () => {
    const client = fakeClient();
    const root = await panel(client);
    await type(byName(root, 'Lock Home after (minutes)'), '120');
    expect(byName<HTMLSelectElement>(root, 'Quick lock time for Home').options[0]!.text).toBe(
      '2 hours',
    );
    client.storeElsewhere('shared', { lockMinutes: 60, openOnUnlock: true });
    await click(button(root, 'Save'));
    await until(() => pageText(root).includes('Saved'));
    expect(client.savePrefs.mock.calls[0]![0].units).toMatchObject({
      home: { lockMinutes: 120, openOnUnlock: true },
      shared: { lockMinutes: 60, openOnUnlock: true },
    });
  });
});
