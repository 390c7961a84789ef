import { vi } from 'vitest';
import { memoryStore } from '../cache';
import { newBoxKeyPair, randomKey, type BoxKeyPair, type Bytes } from '../crypto';
import { weak } from '../crypto/testing';
import { normaliseItem } from '../items';
import { fakeVaultService } from '../sync/testing';
import { createVaultClient, type VaultClientOptions } from './vaultClient';

/** The account's vault master key and box key pair, one of each per test file. */
export const vmk: Bytes = await randomKey();
export const keyPair: BoxKeyPair = await newBoxKeyPair();

export const login = (title: string, username = 'ann', uri?: string) =>
  normaliseItem({
    v: 2,
    type: 'login',
    title,
    fields: { username },
    uris: uri ? [{ uri, match: 'domain' }] : [],
  });
export const failureOf = (promise: Promise<unknown>) =>
  promise.then(
    () => 'no failure',
    (error: unknown) => error,
  );
export const titles = (items: readonly { value: { title: string } }[]) =>
  items.map((item) => item.value.title);

/**
 * An account with a personal vault "Home" (folders "Passwords" and "Cards"),
 * a vault "Work" shared with it as a member, and a folder shared to it
 * read-only ("Family") and one with fill access ("Logins").
 */
export async function account() {
  const service = fakeVaultService();
  const home = await service.addPersonalVault(vmk, 'home', 'Home');
  const passwords = await service.addFolder(home, 'passwords', 'home', 'Passwords');
  await service.addFolder(home, 'cards', 'home', 'Cards', 'folder');
  const work = await service.addSharedVault(keyPair.publicKey, 'work', 'Work');
  const workFolder = await service.addFolder(work, 'work-folder', 'work', 'Team');
  const family = await service.addSharedFolder(keyPair.publicKey, 'family', 'Family', 'read');
  await service.addSharedFolder(keyPair.publicKey, 'logins', 'Logins', 'fill');
  await service.addItem(
    passwords,
    'bank',
    'passwords',
    login('Bank', 'ann', 'https://bank.example'),
  );
  await service.addItem(
    passwords,
    'mail',
    'passwords',
    login('Mail', 'ann.b', 'https://mail.example'),
  );
  await service.addItem(workFolder, 'wiki', 'work-folder', login('Wiki'));
  await service.addItem(family, 'tv', 'family', login('TV', 'family', 'https://bank.example/tv'));
  service.items.set('broken', {
    id: 'broken',
    folderId: 'passwords',
    version: 1,
    ciphertext: 'v1.AAAA.AAAA',
  });
  return { service, keys: { home, passwords, work, family } };
}

export async function clientOf(
  service: ReturnType<typeof fakeVaultService>,
  options: Partial<VaultClientOptions> = {},
) {
  let time = Date.UTC(2030, 2, 5, 12);
  let ids = 0;
  const onChange = vi.fn();
  const onFlush = vi.fn();
  const onAllClosed = vi.fn();
  const client = await createVaultClient({
    http: service.http,
    store: memoryStore(),
    vmk,
    keyPair,
    now: () => time,
    newId: () => `new-${++ids}`,
    onChange,
    onFlush,
    onAllClosed,
    kdfOptions: weak,
    ...options,
  });
  return {
    client,
    onChange,
    onFlush,
    onAllClosed,
    advanceMinutes(minutes: number) {
      time += minutes * 60_000;
    },
  };
}

export async function syncedClient(options: Partial<VaultClientOptions> = {}) {
  const { service, keys } = await account();
  const made = await clientOf(service, options);
  await made.client.sync();
  return { service, keys, ...made };
}

/** Lets the all-closed notice, sent in a later turn, arrive. */
export const nextTurn = () => new Promise((resolve) => setTimeout(resolve, 0));
