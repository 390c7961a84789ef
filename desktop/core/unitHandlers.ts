// Unit locks, vault pictures, lock preferences, the core's own settings, the
// push registration and synchronisation.
import { ApiError } from '../../web/core/api';
import { deriveLoginKeys, unwrapKey, type Bytes } from '../../web/core/crypto';
import { allVaultTiles, vaultArt } from '../../web/core/folders';
import type { CoreDeps } from './context';
import { vmkFromDeviceKey, vmkFromPin } from './deviceUnlock';
import type { OpenContext } from './session';
import {
  isRecord,
  localKeys,
  lockMinutesOf,
  lockMinutesRange,
  mergeSettings,
  readKey,
  sessionKeys,
  settingsOf,
} from './state';
import type { PushRegistration, StoredAccount } from './types';

const badRequest = (): ApiError => new ApiError(400, 'bad_request');
const SHARED_NAME = 'Shared with me';

const validMinutes = (minutes: unknown): minutes is number =>
  Number.isInteger(minutes) &&
  (minutes as number) >= lockMinutesRange.min &&
  (minutes as number) <= lockMinutesRange.max;

function unitList(open: OpenContext) {
  const { client } = open;
  return client.units.map((unit) => ({
    id: unit.id,
    name: unit.name,
    closed: unit.closed,
    locked: unit.locked === true,
    art: vaultArt(unit.id, client.locks.prefs),
    ...client.locks.settingsFor(unit.id),
  }));
}

export function unitHandlers(deps: CoreDeps) {
  const { options, session, status } = deps;
  const { local } = options;

  async function units() {
    const open = await session.ensureOpen();
    return unitList(open);
  }

  async function vaultArtHandler({ unitId, key = '' }: Record<string, unknown>) {
    if (typeof unitId !== 'string') throw badRequest();
    if (
      key !== '' &&
      !(typeof key === 'string' && (allVaultTiles as readonly string[]).includes(key))
    )
      throw badRequest();
    const open = await session.ensureOpen();
    await session.touch();
    if (!open.client.units.some((unit) => unit.id === unitId)) throw new ApiError(404, 'not_found');
    try {
      await open.client.setVaultArt(unitId, key === '' ? undefined : (key as string));
    } catch (error) {
      if (error instanceof ApiError && error.code === 'prefs_unreadable')
        throw new ApiError(409, 'prefs_unreadable');
      throw error;
    }
    return unitList(open);
  }

  /** The master key from the account password, or an all-zero key that opens nothing. */
  async function vmkFromPassword(password: string): Promise<Bytes> {
    const account = await readKey<StoredAccount>(local, localKeys.account);
    if (!isRecord(account)) throw new ApiError(401, 'signed_out');
    try {
      const { kek } = await deriveLoginKeys(password, account.record.kdf);
      return await unwrapKey(account.record.wrappedVmk, kek);
    } catch {
      return new Uint8Array(32);
    }
  }

  async function openUnit({
    unitId,
    password,
    pin,
    device,
    vaultPassword,
  }: Record<string, unknown>) {
    if (typeof unitId !== 'string') throw badRequest();
    const open = await session.ensureOpen();
    const unit = open.client.units.find((candidate) => candidate.id === unitId);
    if (unit?.locked) {
      if (typeof vaultPassword !== 'string') throw new ApiError(409, 'vault_password_needed');
      const answer = await open.client.openUnit(unitId, { password: vaultPassword });
      if (answer.lockAll) {
        await session.lock();
        throw new ApiError(401, 'bad_password');
      }
      await session.saveUnits();
      if (!answer.ok) throw new ApiError(401, 'bad_vault_password');
      return unitList(open);
    }
    let vmk: Bytes;
    let fromDevice = false;
    if (device === true) {
      vmk = await vmkFromDeviceKey(deps);
      fromDevice = true;
    } else if (typeof pin === 'string') {
      vmk = await vmkFromPin(deps, pin);
      fromDevice = true;
    } else if (typeof password === 'string') {
      vmk = await vmkFromPassword(password);
    } else {
      throw badRequest();
    }
    const answer = await open.client.openUnit(unitId, { vmk });
    if (answer.lockAll) {
      await session.lock();
      throw new ApiError(401, 'bad_password');
    }
    await session.saveUnits();
    if (!answer.ok)
      throw fromDevice ? new ApiError(409, 'password_changed') : new ApiError(401, 'bad_password');
    return unitList(open);
  }

  async function closeUnit({ unitId }: Record<string, unknown>) {
    const open = await session.ensureOpen();
    await open.client.closeUnit(String(unitId));
    // Closing the last open unit locks the core (the client tells it a moment later).
    if (open.client.units.length > 0 && open.client.units.every((unit) => unit.closed))
      await session.lock();
    if ((await readKey(options.session, sessionKeys.unlocked)) === undefined || !session.context)
      return [];
    await session.saveUnits();
    return unitList(open);
  }

  async function lockPrefs() {
    const open = await session.ensureOpen();
    const settings = settingsOf(await readKey(local, localKeys.settings));
    return {
      defaultMinutes: lockMinutesOf(settings),
      units: open.client.units.map((unit) => ({
        id: unit.id,
        name: unit.name === '' ? SHARED_NAME : unit.name,
        ...open.client.locks.settingsFor(unit.id),
        locked: unit.locked === true,
      })),
    };
  }

  async function setLockPrefs({ units: given }: Record<string, unknown>) {
    if (!isRecord(given)) throw badRequest();
    for (const entry of Object.values(given))
      if (
        !isRecord(entry) ||
        !validMinutes(entry.lockMinutes) ||
        typeof entry.openOnUnlock !== 'boolean'
      )
        throw badRequest();
    const open = await session.ensureOpen();
    await open.client.loadPrefs().catch(() => undefined);
    const laid: Record<string, { lockMinutes: number; openOnUnlock: boolean }> = {
      ...open.client.locks.prefs.units,
    };
    for (const [id, entry] of Object.entries(given) as [string, Record<string, unknown>][])
      laid[id] = {
        lockMinutes: entry.lockMinutes as number,
        openOnUnlock: entry.openOnUnlock as boolean,
      };
    await open.client.savePrefs({ v: 1, units: laid });
    return lockPrefs();
  }

  async function setLockMinutes({ minutes }: Record<string, unknown>) {
    // A number given as text ("15") counts as that number.
    const value = typeof minutes === 'string' && minutes.trim() !== '' ? Number(minutes) : minutes;
    if (!validMinutes(value)) throw badRequest();
    await mergeSettings(local, session.serial, { lockMinutes: value });
    session.context?.client.locks.setDefaultMinutes(value);
    return status();
  }

  async function setBrowserPasswords({ off }: Record<string, unknown>) {
    if (!options.browserPasswords) throw badRequest();
    try {
      await options.browserPasswords(off === true);
    } catch {
      throw new ApiError(503, 'browser_refused');
    }
    await mergeSettings(local, session.serial, { browserPasswordsOff: off === true });
    return status();
  }

  async function pushToken({ kind, token }: Record<string, unknown>) {
    if ((kind !== 'fcm' && kind !== 'apns') || typeof token !== 'string' || token === '')
      throw badRequest();
    const open = await session.ensureOpen();
    const deviceId = open.self.deviceId;
    const stored = await readKey<PushRegistration>(local, localKeys.push);
    if (
      isRecord(stored) &&
      stored.deviceId === deviceId &&
      stored.kind === kind &&
      stored.token === token
    )
      return { registered: false };
    await session.signOutOn401(
      open.http.put(`/api/devices/${encodeURIComponent(deviceId)}/push`, { kind, token }),
    );
    await local.set({ [localKeys.push]: { deviceId, kind, token } });
    return { registered: true };
  }

  async function sync() {
    const open = await session.ensureOpen();
    await session.signOutOn401(open.client.sync());
    return status();
  }

  async function lock() {
    await session.lock();
    return status();
  }

  async function signOut() {
    await session.signOut();
    return status();
  }

  return {
    status: () => status(),
    lock,
    signOut,
    sync,
    units,
    vaultArt: vaultArtHandler,
    openUnit,
    closeUnit,
    lockPrefs,
    setLockPrefs,
    setLockMinutes,
    setBrowserPasswords,
    pushToken,
  };
}
