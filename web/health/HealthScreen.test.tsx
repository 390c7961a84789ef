// @vitest-environment happy-dom
import { useState } from 'preact/hooks';
import { afterEach, describe, expect, it } from 'vitest';
import { AppContext, idleAppContext, type AppContextValue } from '../pageKit/AppContext';
import { normalisePolicy } from '../core/organisations/policy';
import { scoreEach, sha1Hex, type HealthResult } from '../core/health';
import type { VaultClient } from '../core/vault';
import { button, click, mount, pageText, queryButton, unmountAll, until } from '../ui/testing';
import { HealthScreen } from './HealthScreen';
import type { HealthCheckSeams } from './useHealthCheck';

afterEach(unmountAll);

const key = new Uint8Array(32);
const folder = (id: string, vaultId: string | null, name: string, access = 'write') => ({
  id,
  vaultId,
  name,
  key,
  keyVersion: 1,
  access,
  parentId: null,
  ...(vaultId ? {} : { sharedBy: 'bo@example.org', via: 'share' }),
});
const login = (id: string, folderId: string, title: string, password: string, uri?: string) => ({
  id,
  folderId,
  version: 1,
  value: {
    v: 2,
    type: 'login',
    title,
    fields: { username: 'ann', password },
    uris: uri ? [{ uri, match: 'domain' }] : [],
    attachments: [],
  },
});

function fakeClient() {
  const items = [
    login('a', 'pf', 'Alpha', 'twin-password-1'),
    login('b', 'hf', 'Beta', 'twin-password-1'),
    login('c', 'pf', 'Gamma', 'hunter2'),
    login('d', 'sf', '', 'a long unguessable one', 'https://github.com/login'),
    login('e', 'xf', 'Fill only', 'hunter2'),
  ];
  const client = {
    vaults: [
      { id: 'pv', kind: 'personal', name: 'Passwords' },
      { id: 'hv', kind: 'personal', name: 'Home' },
    ],
    folders: [
      folder('pf', 'pv', 'Passwords'),
      folder('hf', 'hv', 'Bills'),
      folder('sf', null, 'Shared'),
      folder('xf', null, 'Theirs', 'fill'),
    ],
    synced: 0,
    items,
    search: () => client.items,
    sync: () => {
      client.synced += 1;
      return Promise.resolve();
    },
  };
  return client;
}

async function seamsWith(breached: Record<string, number>, { fail = false } = {}) {
  const lines = new Map<string, string>();
  for (const [password, count] of Object.entries(breached)) {
    const hash = await sha1Hex(password);
    lines.set(hash.slice(0, 5), `${hash.slice(5)}:${count}\r\n${'0'.repeat(35)}:0`);
  }
  const asked: string[] = [];
  const seams: HealthCheckSeams = {
    loadScorer: () =>
      Promise.resolve(scoreEach((password) => ({ score: password === 'hunter2' ? 0 : 4 }))),
    loadSites: () => Promise.resolve([{ name: 'GitHub', domains: ['github.com'] }]),
    fetch: (url) => {
      asked.push(url);
      if (fail) return Promise.resolve(new Response('', { status: 502 }));
      return Promise.resolve(new Response(lines.get(url.slice(-5)) ?? ''));
    },
    rangeOrigin: () => 'http://range.test',
  };
  return { seams, asked };
}

/** The screen over a context that keeps its health result like the root does. */
async function show(
  seams: HealthCheckSeams,
  { hibp = true, client = fakeClient() } = {},
): Promise<{
  root: HTMLElement;
  app: () => AppContextValue;
  tick: () => void;
  client: ReturnType<typeof fakeClient>;
}> {
  let app!: AppContextValue;
  let bump!: () => void;
  function Root() {
    const [health, setHealth] = useState<HealthResult | null>(null);
    const [syncTick, setSyncTick] = useState(0);
    bump = () => setSyncTick((n) => n + 1);
    app = {
      ...idleAppContext(),
      policy: normalisePolicy({ version: 1, hibp }),
      passwords: () => Promise.resolve(client as unknown as VaultClient),
      health,
      setHealth,
      syncTick,
    };
    return (
      <AppContext.Provider value={app}>
        <HealthScreen seams={seams} />
      </AppContext.Provider>
    );
  }
  const root = await mount(<Root />);
  await until(() => !button(root, 'Check my passwords').disabled, 'the vault client');
  return { root, app: () => app, tick: () => bump(), client };
}

async function runCheck(root: HTMLElement) {
  await click(queryButton(root, 'Check my passwords') ?? button(root, 'Check again'));
  await until(() => pageText(root).includes('checked:'), 'the result');
}

describe('HealthScreen', () => {
  it('checks every readable login and lists its findings by section', async () => {
    const { seams, asked } = await seamsWith({ hunter2: 1234567 });
    const { root, app, client } = await show(seams);
    expect(pageText(root)).toContain(
      'This asks Have I Been Pwned (https://haveibeenpwned.com) about the first 5 characters',
    );
    await runCheck(root);
    expect(client.synced).toBe(1);
    const text = pageText(root);
    expect(text).toContain(
      '4 logins checked: 1 breached, 2 reused, 1 weak, 1 could use two-factor.',
    );
    expect(text).not.toContain('Breaches were not checked.');
    const sections = [...root.querySelectorAll('.health-section')].map((s) =>
      (s.textContent ?? '').replace(/\s+/g, ' ').trim(),
    );
    expect(sections).toEqual([
      // Grouped in threes with (non-breaking) spaces, as the en-ZA locale writes numbers.
      'Breached (1)Gamma · Passwords · seen in 1 234 567 breaches — change it',
      'Reused (2)Alpha · Passwords · the same password as 1 otherBeta · Bills · the same password as 1 other',
      'Weak (1)Gamma · Passwords · easy to guess',
      'Two-factor available (1)(untitled) · Shared (from bo@example.org) · GitHub offers one-time codes',
    ]);
    expect(asked.every((url) => /^http:\/\/range\.test\/range\/[0-9A-F]{5}$/.test(url))).toBe(true);
    expect(app().health?.rows?.c?.place).toBe('Passwords');
    expect(button(root, 'Check again')).toBeTruthy();
  });

  it.each([
    ['in the Passwords vault', 'Gamma', '/passwords', 'c'],
    ['in a folder shared with the user', '(untitled)', '/passwords', 'd'],
    ['in another vault', 'Beta', '/vault?vault=hv&folder=hf&item=b', undefined],
  ])('opens an item %s', async (_case, title, address, focus) => {
    const { seams } = await seamsWith({ hunter2: 2 });
    const { root, app } = await show(seams);
    await runCheck(root);
    await click(button(root, title));
    expect(location.pathname + location.search).toBe(address);
    expect(app().health?.focus).toBe(focus);
  });

  it('reports a failing breach service once and shows no breach', async () => {
    const { seams, asked } = await seamsWith({ hunter2: 2 }, { fail: true });
    const { root } = await show(seams);
    await runCheck(root);
    expect(asked).toHaveLength(1);
    const text = pageText(root);
    expect(text).toContain('0 breached');
    expect(text).toContain(
      'Have I Been Pwned could not be reached, so nothing was checked for breaches. Try again later.',
    );
  });

  it.each([
    ['the policy turns it off', false, false],
    ['the box is cleared', true, true],
  ])('sends nothing when %s', async (_case, hibp, clearBox) => {
    const { seams, asked } = await seamsWith({ hunter2: 2 });
    const { root } = await show(seams, { hibp });
    const box = root.querySelector<HTMLInputElement>('input[type=checkbox]');
    if (clearBox) await click(box!);
    else {
      expect(box).toBeNull();
      expect(pageText(root)).toContain('Your organisation has turned off checking for breaches.');
    }
    await runCheck(root);
    expect(asked).toHaveLength(0);
    expect(pageText(root)).toContain('Breaches were not checked.');
  });

  it('drops deleted items from the result after the next change', async () => {
    const { seams } = await seamsWith({});
    const { root, app, tick, client } = await show(seams);
    await runCheck(root);
    expect(app().health?.counts.reused).toBe(2);
    client.items = client.items.filter((item) => item.id !== 'b');
    tick();
    await until(() => app().health?.counts.reused === 0, 'the pruned result');
    expect(app().health?.checked).toBe(3);
    expect(pageText(root)).toContain('3 logins checked: 0 breached, 0 reused, 1 weak');
  });

  it('readies the estimating when it opens and stops that when it closes', async () => {
    const { seams } = await seamsWith({});
    const events: string[] = [];
    seams.prepareScorer = () => {
      events.push('prepared');
      return () => events.push('stopped');
    };
    await show(seams);
    expect(events).toEqual(['prepared']);
    await unmountAll();
    expect(events).toEqual(['prepared', 'stopped']);
  });

  it('draws only the rows on screen of a long finding, each knowing its place', async () => {
    const { seams } = await seamsWith({});
    const client = fakeClient();
    client.items = Array.from({ length: 3000 }, (_, i) =>
      login(`w${i}`, 'pf', `Weak ${i}`, 'hunter2'.repeat(1 + (i % 3)) + i),
    );
    seams.loadScorer = () => Promise.resolve(scoreEach(() => ({ score: 1 })));
    const { root } = await show(seams, { hibp: false, client });
    await runCheck(root);
    const section = root.querySelector<HTMLElement>('[aria-labelledby="health-weak"]')!;
    expect(section.querySelector('h2')?.textContent).toBe('Weak (3000)');
    const rows = [...section.querySelectorAll('li')];
    expect(rows.length).toBeGreaterThan(0);
    expect(rows.length).toBeLessThan(100);
    expect(rows[0]!.getAttribute('aria-setsize')).toBe('3000');
    expect(rows[0]!.getAttribute('aria-posinset')).toBe('1');
    expect(rows.filter((row) => row.querySelector('button')?.tabIndex === 0)).toHaveLength(1);
  });
});
