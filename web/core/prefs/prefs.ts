/** Lock time of a unit without its own setting, in minutes. */
export const defaultLockMinutes = 15;
/** The longest lock time: 30 days, in minutes. */
export const maxLockMinutes = 43200;

const MAX_FILL = 500;
const MAX_ART = 200;
const HOST = /^[A-Za-z0-9.:[\]-]{1,255}$/;
const TILE = /^[a-z0-9-]{1,40}$/;

export interface UnitSetting {
  lockMinutes: number;
  openOnUnlock: boolean;
}

/** Which item to fill on a site; `t` is the last use in milliseconds. */
export interface FillChoice {
  id: string;
  auto: boolean;
  t: number;
}

/** The sealed preferences, version 1, as kept after cleaning. */
export interface Prefs {
  v: 1;
  units: Record<string, UnitSetting>;
  fill?: Record<string, FillChoice>;
  art?: Record<string, string>;
}

type Loose = Record<string, unknown>;

const isRecord = (value: unknown): value is Loose =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const textOf = (value: unknown, max: number): value is string =>
  typeof value === 'string' && value.length >= 1 && value.length <= max;

export const validLockMinutes = (minutes: unknown): minutes is number =>
  Number.isInteger(minutes) && (minutes as number) >= 1 && (minutes as number) <= maxLockMinutes;

/** The valid fill choices, hosts in lower case, the most recent first, at most 500. */
export function cleanFillPrefs(fill: unknown): Record<string, FillChoice> {
  if (!isRecord(fill)) return {};
  const choices = Object.entries(fill).flatMap(([host, choice]): [string, FillChoice][] => {
    if (!HOST.test(host) || !isRecord(choice) || !textOf(choice.id, 100)) return [];
    const t = typeof choice.t === 'number' && Number.isFinite(choice.t) ? choice.t : 0;
    return [[host.toLowerCase(), { id: choice.id, auto: choice.auto !== false, t }]];
  });
  choices.sort((a, b) => b[1].t - a[1].t);
  const kept = new Map<string, FillChoice>();
  for (const [host, choice] of choices)
    if (kept.size < MAX_FILL && !kept.has(host)) kept.set(host, choice);
  return Object.fromEntries(kept);
}

/** The first 200 valid unit pictures, in their stored order. */
export function cleanArtPrefs(art: unknown): Record<string, string> {
  if (!isRecord(art)) return {};
  const valid = Object.entries(art).filter(
    (entry): entry is [string, string] =>
      textOf(entry[0], 100) && typeof entry[1] === 'string' && TILE.test(entry[1]),
  );
  return Object.fromEntries(valid.slice(0, MAX_ART));
}

const withMaps = (
  units: Record<string, UnitSetting>,
  fill: Record<string, FillChoice>,
  art: Record<string, string>,
): Prefs => ({
  v: 1,
  units,
  ...(Object.keys(fill).length ? { fill } : {}),
  ...(Object.keys(art).length ? { art } : {}),
});

/** Rebuilds a record from its valid parts; anything without `v` 1 and a `units` object becomes the empty record. */
export function cleanPrefs(prefs: unknown): Prefs {
  if (!isRecord(prefs) || prefs.v !== 1 || !isRecord(prefs.units)) return { v: 1, units: {} };
  const units = Object.entries(prefs.units).flatMap(([id, setting]): [string, UnitSetting][] =>
    isRecord(setting) &&
    validLockMinutes(setting.lockMinutes) &&
    typeof setting.openOnUnlock === 'boolean'
      ? [[id, { lockMinutes: setting.lockMinutes, openOnUnlock: setting.openOnUnlock }]]
      : [],
  );
  return withMaps(Object.fromEntries(units), cleanFillPrefs(prefs.fill), cleanArtPrefs(prefs.art));
}

/** Keeps only the unit settings and pictures of these units. */
export function prefsForUnits(prefs: Prefs, unitIds: readonly string[]): Prefs {
  const known = new Set(unitIds);
  const pick = <T>(map: Record<string, T> = {}) =>
    Object.fromEntries(Object.entries(map).filter(([id]) => known.has(id)));
  return withMaps(pick(prefs.units), prefs.fill ?? {}, pick(prefs.art));
}

/** Drops the oldest tenth of the fill choices (at least one), and the map when it becomes empty. */
export function withoutOldestFill(prefs: Prefs): Prefs {
  const choices = Object.entries(prefs.fill ?? {}).sort((a, b) => b[1].t - a[1].t);
  const drop = Math.max(1, Math.ceil(choices.length / 10));
  return withMaps(
    prefs.units,
    Object.fromEntries(choices.slice(0, choices.length - drop)),
    prefs.art ?? {},
  );
}
