import { describe, expect, it } from 'vitest';
import { AD_LABELS, decryptJson, encryptJson, randomKey } from '../crypto';
import { fakeVaultService } from '../sync/testing';
import { account, clientOf, failureOf, syncedClient, vmk } from './testing';

describe('preferences of the client', () => {
  const sealed = (prefs: unknown) => encryptJson(vmk, AD_LABELS.preferences, prefs);
  const stored = async (service: ReturnType<typeof fakeVaultService>) =>
    decryptJson(vmk, AD_LABELS.preferences, service.sealedPrefs!);

  it('reads them at the first run and when the service says they changed', async () => {
    const { service } = await account();
    service.setSealedPrefs(
      await sealed({ v: 1, units: { work: { lockMinutes: 5, openOnUnlock: true } } }),
    );
    const { client } = await clientOf(service);
    await client.sync();
    expect(client.locks.settingsFor('work')).toEqual({ lockMinutes: 5, openOnUnlock: true });
    service.setSealedPrefs(await sealed({ v: 1, units: {} }));
    await client.sync();
    expect(client.locks.settingsFor('work')).toEqual({ lockMinutes: 15, openOnUnlock: false });
  });

  it('keeps the settings of units it does not know before its first run, and drops gone ones after', async () => {
    const { service } = await account();
    const other = { lockMinutes: 30, openOnUnlock: true };
    service.setSealedPrefs(await sealed({ v: 1, units: { gone: other, work: other } }));
    const { client } = await clientOf(service, {
      prefs: { v: 1, units: { gone: other, work: other } },
    });
    await client.savePrefs({
      v: 1,
      units: { ...client.locks.prefs.units, home: { lockMinutes: 20, openOnUnlock: true } },
    });
    await expect(stored(service)).resolves.toMatchObject({
      units: { gone: other, work: other, home: { lockMinutes: 20 } },
    });
    await client.sync();
    await client.savePrefs({ v: 1, units: client.locks.prefs.units });
    await expect(stored(service)).resolves.toEqual({
      v: 1,
      units: { work: other, home: { lockMinutes: 20, openOnUnlock: true } },
    });
  });

  it('keeps the fill choices and pictures on the service when saving lock settings', async () => {
    const { service, client } = await syncedClient();
    const fill = { 'bank.example': { id: 'bank', auto: true, t: 5 } };
    service.setSealedPrefs(await sealed({ v: 1, units: {}, fill, art: { home: 'vault-03-gold' } }));
    await client.savePrefs({ v: 1, units: { home: { lockMinutes: 9, openOnUnlock: true } } });
    await expect(stored(service)).resolves.toEqual({
      v: 1,
      units: { home: { lockMinutes: 9, openOnUnlock: true } },
      fill,
      art: { home: 'vault-03-gold' },
    });
  });

  it('sets a unit picture, and never over unreadable preferences', async () => {
    const { service, client } = await syncedClient();
    await client.setVaultArt('home', 'vault-05-ruby');
    await expect(stored(service)).resolves.toEqual({
      v: 1,
      units: {},
      art: { home: 'vault-05-ruby' },
    });
    await client.setVaultArt('home');
    await expect(stored(service)).resolves.toEqual({ v: 1, units: {} });
    service.setSealedPrefs(
      await encryptJson(await randomKey(), AD_LABELS.preferences, { v: 1, units: {} }),
    );
    await expect(failureOf(client.setVaultArt('home', 'vault-05-ruby'))).resolves.toMatchObject({
      code: 'prefs_unreadable',
    });
  });
});
