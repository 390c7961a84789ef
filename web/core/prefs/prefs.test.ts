import { beforeAll, describe, expect, it } from 'vitest';
import { AD_LABELS, decryptJson, encryptJson, randomKey, type Bytes } from '../crypto';
import { fakeVaultService } from '../sync/testing';
import { cleanArtPrefs, cleanFillPrefs, cleanPrefs } from './prefs';
import { fetchPrefs, isUnreadablePrefs, maxSealedPrefs, storePrefs } from './servicePrefs';

let vmk: Bytes;
beforeAll(async () => {
  vmk = await randomKey();
});

const fillOf = (count: number) =>
  Object.fromEntries(
    Array.from({ length: count }, (_, index) => [
      `site${index}.example`,
      { id: `item-${index}`, t: index },
    ]),
  );

describe('cleanPrefs', () => {
  it.each([
    ['nothing', undefined, { v: 1, units: {} }],
    ['another version', { v: 2, units: {} }, { v: 1, units: {} }],
    ['units that are not an object', { v: 1, units: [] }, { v: 1, units: {} }],
    [
      'lock times out of range and settings without a boolean',
      {
        v: 1,
        units: {
          a: { lockMinutes: 0, openOnUnlock: true },
          b: { lockMinutes: 43201, openOnUnlock: true },
          c: { lockMinutes: 2.5, openOnUnlock: true },
          d: { lockMinutes: 30, openOnUnlock: 'yes' },
          e: { lockMinutes: 43200, openOnUnlock: false, extra: 1 },
        },
      },
      { v: 1, units: { e: { lockMinutes: 43200, openOnUnlock: false } } },
    ],
    [
      'fill choices',
      {
        v: 1,
        units: {},
        fill: {
          'Bank.Example': { id: 'i1', t: 5 },
          '[::1]:8080': { id: 'i2', auto: false },
          'bad host': { id: 'x' },
          'no.id': { t: 3 },
        },
      },
      {
        v: 1,
        units: {},
        fill: {
          'bank.example': { id: 'i1', auto: true, t: 5 },
          '[::1]:8080': { id: 'i2', auto: false, t: 0 },
        },
      },
    ],
    [
      'pictures',
      {
        v: 1,
        units: {},
        art: { v1: 'vault-03-gold', v2: 'Not-A-Tile', v3: 7, v4: 'x'.repeat(41) },
      },
      { v: 1, units: {}, art: { v1: 'vault-03-gold' } },
    ],
    ['empty maps', { v: 1, units: {}, fill: {}, art: { a: 'NO' } }, { v: 1, units: {} }],
  ])('cleans %s', (_, prefs, expected) => {
    expect(cleanPrefs(prefs)).toEqual(expected);
  });

  it('keeps the 500 most recent fill choices, newest first', () => {
    const fill = cleanFillPrefs(fillOf(600));
    expect(Object.keys(fill)).toHaveLength(500);
    expect(Object.values(fill)[0]).toEqual({ id: 'item-599', auto: true, t: 599 });
    expect(Object.values(fill).at(-1)!.t).toBe(100);
  });

  it('keeps the first 200 pictures in their order', () => {
    const art = cleanArtPrefs(
      Object.fromEntries(
        Array.from({ length: 250 }, (_, index) => [`unit-${index}`, 'vault-01-steel-blue']),
      ),
    );
    expect(Object.keys(art)).toHaveLength(200);
    expect(Object.keys(art)[199]).toBe('unit-199');
  });
});

describe('preferences on the service', () => {
  const seal = (value: unknown, key: Bytes = vmk) => encryptJson(key, AD_LABELS.preferences, value);

  it('reads none as the empty record and sealed ones as cleaned', async () => {
    const service = fakeVaultService();
    const none = await fetchPrefs(service.http, vmk);
    expect(none).toEqual({ v: 1, units: {} });
    expect(isUnreadablePrefs(none)).toBe(false);
    service.setSealedPrefs(
      await seal({ v: 1, units: { a: { lockMinutes: 5, openOnUnlock: false } }, junk: 1 }),
    );
    await expect(fetchPrefs(service.http, vmk)).resolves.toEqual({
      v: 1,
      units: { a: { lockMinutes: 5, openOnUnlock: false } },
    });
  });

  it.each([
    ['under another key', async () => seal({ v: 1, units: {} }, await randomKey())],
    ['of another version', () => seal({ v: 2, units: {} })],
    ['that is not a sealed text', async () => 'garbage'],
  ])('marks preferences sealed %s as unreadable', async (_, sealed) => {
    const service = fakeVaultService();
    service.setSealedPrefs(await sealed());
    const prefs = await fetchPrefs(service.http, vmk);
    expect(prefs).toEqual({ v: 1, units: {} });
    expect(isUnreadablePrefs(prefs)).toBe(true);
    expect(isUnreadablePrefs({ v: 1, units: {} })).toBe(false);
  });

  const units = {
    a: { lockMinutes: 5, openOnUnlock: true },
    gone: { lockMinutes: 9, openOnUnlock: true },
  };
  const art = { a: 'vault-01-steel-blue', gone: 'vault-02-graphite' };

  it('drops the settings of units that no longer exist when given every unit', async () => {
    const service = fakeVaultService();
    const stored = await storePrefs(service.http, vmk, { v: 1, units, art }, ['a', 'b']);
    expect(stored).toEqual({ v: 1, units: { a: units.a }, art: { a: art.a } });
    await expect(decryptJson(vmk, AD_LABELS.preferences, service.sealedPrefs!)).resolves.toEqual(
      stored,
    );
    await expect(storePrefs(service.http, vmk, { v: 1, units: {}, art }, ['b'])).resolves.toEqual({
      v: 1,
      units: {},
    });
  });

  it('keeps every unit setting when the units are not known', async () => {
    const service = fakeVaultService();
    await expect(storePrefs(service.http, vmk, { v: 1, units, art })).resolves.toEqual({
      v: 1,
      units,
      art,
    });
  });

  it('drops the oldest fill choices, a tenth at a time, until the sealed text fits', async () => {
    const service = fakeVaultService();
    const stored = await storePrefs(service.http, vmk, { v: 1, units: {}, fill: fillOf(400) });
    expect(service.sealedPrefs!.length).toBeLessThanOrEqual(maxSealedPrefs);
    const kept = Object.values(stored.fill!).map((choice) => choice.t);
    // The counts go 400, 360, 324, 291, ...: each step drops a tenth, rounded up.
    const counts = [400];
    while (counts.at(-1)! > kept.length)
      counts.push(counts.at(-1)! - Math.ceil(counts.at(-1)! / 10));
    expect(counts.at(-1)).toBe(kept.length);
    expect(Math.min(...kept)).toBe(400 - kept.length);
    const previous = cleanPrefs({ v: 1, units: {}, fill: fillOf(400) });
    previous.fill = Object.fromEntries(Object.entries(previous.fill!).slice(0, counts.at(-2)));
    expect((await encryptJson(vmk, AD_LABELS.preferences, previous)).length).toBeGreaterThan(
      maxSealedPrefs,
    );
  });
});
