import { beforeAll, describe, expect, it } from 'vitest';
import { randomKey, type Bytes } from '../crypto';
import { createUnitLocks, type LockUnit } from './unitLocks';

let vmk: Bytes;
beforeAll(async () => {
  vmk = await randomKey();
});

const personal = (id: string, extra: Partial<LockUnit> = {}): LockUnit => ({
  id,
  kind: 'personal',
  role: 'owner',
  ...extra,
});
const sharedVault = (id: string, role = 'member'): LockUnit => ({ id, kind: 'shared', role });
const group: LockUnit = { id: 'shared', kind: 'group', role: 'member' };

function locksAt(options: { always?: boolean; prefs?: unknown } = {}) {
  let time = 1_000_000;
  const locks = createUnitLocks({ vmk, now: () => time, always: options.always });
  locks.setPrefs(options.prefs);
  return {
    locks,
    advanceMinutes(minutes: number) {
      time += minutes * 60_000;
    },
    time: () => time,
  };
}

const setting = (lockMinutes: number, openOnUnlock: boolean) => ({ lockMinutes, openOnUnlock });

describe('unit locks at unlock', () => {
  it.each([
    [
      'personal vaults open, the rest stay closed',
      {},
      [personal('p1'), sharedVault('s1'), personal('p2'), group],
      ['p1', 'p2'],
    ],
    [
      'a vault password keeps a vault closed whatever its setting',
      { p1: setting(15, true) },
      [personal('p1', { locked: true }), personal('p2')],
      ['p2'],
    ],
    [
      'the settings choose',
      { p1: setting(15, false), s1: setting(15, true), shared: setting(15, true) },
      [personal('p1'), sharedVault('s1'), group],
      ['s1', 'shared'],
    ],
    [
      'when nothing is chosen the first personal vault opens',
      { p1: setting(15, false), p2: setting(15, false) },
      [sharedVault('s1'), personal('p1'), personal('p2')],
      ['p1'],
    ],
    [
      'without personal vaults the first unit without a vault password opens',
      {},
      [sharedVault('s0', 'owner'), group].map((unit, index) =>
        index === 0 ? { ...unit, locked: true } : unit,
      ),
      ['shared'],
    ],
    ['a vault password on every unit opens nothing', {}, [personal('p1', { locked: true })], []],
  ])('%s', (_, units, list, expected) => {
    const { locks } = locksAt({ prefs: { v: 1, units } });
    locks.setUnits(list, { initial: true });
    expect([...locks.openIds()]).toEqual(expected);
  });

  it('restores a snapshot and closes what ran out at the next tick', () => {
    const { locks, time } = locksAt({ prefs: { v: 1, units: { s1: setting(60, false) } } });
    const snapshot = {
      open: { p1: time() - 20 * 60_000, s1: time() - 20 * 60_000, gone: time() },
      wrong: 2,
    };
    locks.setUnits([personal('p1'), sharedVault('s1'), personal('p2')], {
      initial: true,
      restore: snapshot,
    });
    expect(locks.snapshot()).toEqual({
      open: { p1: snapshot.open.p1, s1: snapshot.open.s1 },
      wrong: 2,
    });
    expect(locks.tick()).toEqual({ closed: ['p1'], allClosed: false });
    expect([...locks.openIds()]).toEqual(['s1']);
  });

  it('falls back to the usual opening when no restored unit exists any more', () => {
    const { locks } = locksAt();
    locks.setUnits([personal('p1')], { initial: true, restore: { open: { gone: 1 }, wrong: -3 } });
    expect(locks.snapshot()).toEqual({ open: { p1: expect.any(Number) }, wrong: 0 });
  });

  it('opens a vault the account has just made', () => {
    const { locks } = locksAt();
    locks.setUnits([personal('p1', { locked: true })], { initial: true });
    locks.setUnits([
      personal('p1', { locked: true }),
      personal('p2'),
      sharedVault('s1'),
      sharedVault('s2', 'owner'),
    ]);
    expect([...locks.openIds()]).toEqual(['p2', 's2']);
  });
});

describe('unit lock times', () => {
  it.each([
    ['a unit without a setting', undefined, 15],
    ['a lock time of 0', setting(0, true), 15],
    ['a lock time of 43201', setting(43201, true), 15],
    ['a lock time of 43200', setting(43200, true), 43200],
  ])('%s closes after its lock time', (_, own, minutes) => {
    const { locks, advanceMinutes } = locksAt({ prefs: { v: 1, units: own ? { p1: own } : {} } });
    locks.setUnits([personal('p1')], { initial: true });
    expect(locks.settingsFor('p1').lockMinutes).toBe(minutes);
    advanceMinutes(minutes - 1);
    expect(locks.tick().closed).toEqual([]);
    advanceMinutes(1);
    expect(locks.tick()).toEqual({ closed: ['p1'], allClosed: true });
  });

  it('counts the lock time from the last use', () => {
    const { locks, advanceMinutes } = locksAt();
    locks.setUnits([personal('p1')], { initial: true });
    advanceMinutes(10);
    locks.touch('p1');
    advanceMinutes(10);
    expect(locks.tick().closed).toEqual([]);
  });

  it('takes a new default lock time only when it is valid', () => {
    const { locks } = locksAt();
    locks.setDefaultMinutes(0);
    expect(locks.settingsFor('x').lockMinutes).toBe(15);
    locks.setDefaultMinutes(30);
    expect(locks.settingsFor('x').lockMinutes).toBe(30);
  });

  it('never closes anything by time when always open, and opens without proof', () => {
    const { locks, advanceMinutes } = locksAt({ always: true });
    locks.setUnits([personal('p1'), sharedVault('s1'), personal('p2', { locked: true })], {
      initial: true,
    });
    expect([...locks.openIds()]).toEqual(['p1', 's1']);
    advanceMinutes(100_000);
    expect(locks.tick()).toEqual({ closed: [], allClosed: false });
    locks.close('p1');
    expect(locks.open('p1', {})).toEqual({ ok: true, wrong: 0, lockAll: false });
  });
});

describe('opening units', () => {
  it('asks for the vault password without counting a wrong proof', async () => {
    const { locks } = locksAt();
    locks.setUnits([personal('p1'), personal('v', { locked: true })], { initial: true });
    expect(locks.open('v', {})).toEqual({
      ok: false,
      needsVaultPassword: true,
      wrong: 0,
      lockAll: false,
    });
    expect(locks.open('v', { wrongPassword: true })).toEqual({
      ok: false,
      wrong: 1,
      lockAll: false,
    });
    expect(locks.open('v', { vaultKey: await randomKey() })).toEqual({
      ok: true,
      wrong: 0,
      lockAll: false,
    });
    expect(locks.open('unknown', { vmk })).toEqual({ ok: false, wrong: 0, lockAll: false });
  });

  it('closes every unit at the fifth wrong proof in a row; a right one resets the count', async () => {
    const { locks } = locksAt();
    locks.setUnits([personal('p1'), personal('p2'), group], { initial: true });
    const wrongKey = await randomKey();
    const answers = [];
    for (const proof of [
      wrongKey,
      wrongKey,
      vmk,
      wrongKey,
      vmk.subarray(0, 16),
      undefined,
      wrongKey,
      wrongKey,
    ]) {
      answers.push(locks.open('shared', { vmk: proof }));
    }
    expect(answers.map(({ ok, wrong, lockAll }) => [ok, wrong, lockAll])).toEqual([
      [false, 1, false],
      [false, 2, false],
      [true, 0, false],
      [false, 1, false],
      [false, 2, false],
      [false, 3, false],
      [false, 4, false],
      [false, 5, true],
    ]);
    expect(locks.openIds().size).toBe(0);
  });
});
