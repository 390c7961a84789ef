import type { Bytes } from '../crypto';
import { sameBytes } from '../crypto/encoding';
import {
  cleanPrefs,
  defaultLockMinutes,
  validLockMinutes,
  type Prefs,
  type UnitSetting,
} from '../prefs';

/** Wrong proofs in a row after which every unit closes. */
export const maxWrongPasswords = 5;

const MINUTE_MS = 60_000;

/** What opens and closes as a whole: a vault, or "shared" for everything shared with the account. */
export interface LockUnit {
  id: string;
  /** The vault's kind; "group" for "shared". */
  kind: string;
  role: string;
  /** Set for a vault with a vault password. */
  locked?: boolean;
}

/** What a caller keeps to carry the locks over a reload. */
export interface LockSnapshot {
  /** Unit id → time of last use, in milliseconds. */
  open: Record<string, number>;
  wrong: number;
}

/** The master key for an ordinary unit; for a vault with a vault password, its key or the news that the password was wrong. */
export interface UnitProof {
  vmk?: Bytes;
  vaultKey?: Bytes;
  wrongPassword?: boolean;
}

export interface OpenAnswer {
  ok: boolean;
  wrong: number;
  lockAll: boolean;
  needsVaultPassword?: true;
}

export interface UnitLocksOptions {
  vmk: Bytes;
  now: () => number;
  defaultMinutes?: number;
  /** Units never close by time and open without proof. */
  always?: boolean;
}

export interface SetUnitsOptions {
  initial?: boolean;
  restore?: LockSnapshot;
}

/** Which units are open, since when they were last used, and how many wrong proofs came in a row. */
export function createUnitLocks({
  vmk,
  now,
  defaultMinutes = defaultLockMinutes,
  always = false,
}: UnitLocksOptions) {
  let prefs: Prefs = cleanPrefs(undefined);
  let units: LockUnit[] = [];
  let fallbackMinutes = validLockMinutes(defaultMinutes) ? defaultMinutes : defaultLockMinutes;
  const open = new Map<string, number>();
  let wrong = 0;

  const unitOf = (id: string) => units.find((unit) => unit.id === id);
  const hasOwn = (id: string) => Object.hasOwn(prefs.units, id);

  const settingsFor = (id: string): UnitSetting => {
    const own = hasOwn(id) ? prefs.units[id] : undefined;
    const unit = unitOf(id);
    const openOnUnlock = unit?.locked ? false : (own?.openOnUnlock ?? unit?.kind === 'personal');
    return { lockMinutes: own?.lockMinutes ?? fallbackMinutes, openOnUnlock };
  };

  const openAtStart = () => {
    const chosen = units.filter((unit) => settingsFor(unit.id).openOnUnlock);
    const fallback =
      units.find((unit) => unit.kind === 'personal' && !unit.locked) ??
      units.find((unit) => !unit.locked);
    for (const unit of chosen.length ? chosen : fallback ? [fallback] : [])
      open.set(unit.id, now());
  };

  const restoreFrom = (snapshot: LockSnapshot) => {
    wrong = Number.isInteger(snapshot.wrong) && snapshot.wrong >= 0 ? snapshot.wrong : 0;
    for (const [id, lastUse] of Object.entries(snapshot.open ?? {})) {
      if (unitOf(id) && typeof lastUse === 'number' && Number.isFinite(lastUse))
        open.set(id, lastUse);
    }
  };

  const closeAll = () => open.clear();

  return {
    get prefs(): Prefs {
      return prefs;
    },
    setPrefs(next: unknown) {
      prefs = cleanPrefs(next);
    },
    settingsFor,
    snapshot: (): LockSnapshot => ({ open: Object.fromEntries(open), wrong }),
    setDefaultMinutes(minutes: number) {
      if (validLockMinutes(minutes)) fallbackMinutes = minutes;
    },
    isOpen: (id: string) => open.has(id),
    openIds: () => new Set(open.keys()),
    get units(): readonly LockUnit[] {
      return units;
    },

    setUnits(next: readonly LockUnit[], { initial = false, restore }: SetUnitsOptions = {}) {
      const before = new Set(units.map((unit) => unit.id));
      units = [...next];
      for (const id of open.keys()) if (!unitOf(id)) open.delete(id);
      if (always) {
        for (const unit of units) if (!unit.locked && !open.has(unit.id)) open.set(unit.id, now());
        return;
      }
      if (initial) {
        open.clear();
        if (restore) restoreFrom(restore);
        if (open.size === 0) openAtStart();
        return;
      }
      for (const unit of units) {
        const created =
          !before.has(unit.id) &&
          !unit.locked &&
          (unit.kind === 'personal' || unit.role === 'owner');
        if (created) open.set(unit.id, now());
      }
    },

    touch(id: string) {
      if (open.has(id)) open.set(id, now());
    },

    /** Closes every unit whose lock time has run out since its last use. */
    tick(): { closed: string[]; allClosed: boolean } {
      if (always) return { closed: [], allClosed: false };
      const closed = [...open]
        .filter(([id, lastUse]) => lastUse + settingsFor(id).lockMinutes * MINUTE_MS <= now())
        .map(([id]) => id);
      for (const id of closed) open.delete(id);
      return { closed, allClosed: open.size === 0 };
    },

    close(id: string): { allClosed: boolean } {
      open.delete(id);
      return { allClosed: open.size === 0 };
    },

    open(id: string, proof: UnitProof): OpenAnswer {
      const unit = unitOf(id);
      if (!unit) return { ok: false, wrong, lockAll: false };
      const opens = (): OpenAnswer => {
        wrong = 0;
        open.set(id, now());
        return { ok: true, wrong, lockAll: false };
      };
      if (unit.locked) {
        if (proof.vaultKey) return opens();
        if (!proof.wrongPassword)
          return { ok: false, needsVaultPassword: true, wrong, lockAll: false };
      } else if (always || (proof.vmk && sameBytes(proof.vmk, vmk))) {
        return opens();
      }
      wrong += 1;
      const lockAll = wrong >= maxWrongPasswords;
      if (lockAll) closeAll();
      return { ok: false, wrong, lockAll };
    },
  };
}

export type UnitLocks = ReturnType<typeof createUnitLocks>;
