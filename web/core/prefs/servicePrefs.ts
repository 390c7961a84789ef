import type { ServiceClient } from '../api';
import { AD_LABELS, decryptJson, encryptJson, type Bytes } from '../crypto';
import { cleanPrefs, prefsForUnits, withoutOldestFill, type Prefs } from './prefs';

/** The longest sealed text sent; the oldest fill choices give way beyond it. */
export const maxSealedPrefs = 16000;

const unreadable = new WeakSet<Prefs>();

/** Whether this is the empty record that stands for preferences that could not be read. */
export const isUnreadablePrefs = (prefs: Prefs): boolean => unreadable.has(prefs);

function unreadablePrefs(): Prefs {
  const prefs = cleanPrefs(undefined);
  unreadable.add(prefs);
  return prefs;
}

/** Reads the sealed preferences: the empty record when there are none, the marked empty one when they do not open. */
export async function fetchPrefs(http: ServiceClient, vmk: Bytes): Promise<Prefs> {
  const { sealedPrefs } = await http.get<{ sealedPrefs?: unknown }>('/api/me/prefs');
  if (typeof sealedPrefs !== 'string') return cleanPrefs(undefined);
  let plain: unknown;
  try {
    plain = await decryptJson(vmk, AD_LABELS.preferences, sealedPrefs);
  } catch {
    return unreadablePrefs();
  }
  return (plain as { v?: unknown } | null)?.v === 1 ? cleanPrefs(plain) : unreadablePrefs();
}

/**
 * Cleans, seals and stores the preferences, and gives the record as stored.
 * With `unitIds` (every unit of the account), the settings of other units are
 * dropped; without it none are, for a caller that does not know them all.
 */
export async function storePrefs(
  http: ServiceClient,
  vmk: Bytes,
  prefs: unknown,
  unitIds?: readonly string[],
): Promise<Prefs> {
  let record = cleanPrefs(prefs);
  if (unitIds) record = prefsForUnits(record, unitIds);
  let sealedPrefs = await encryptJson(vmk, AD_LABELS.preferences, record);
  while (sealedPrefs.length > maxSealedPrefs && record.fill) {
    record = withoutOldestFill(record);
    sealedPrefs = await encryptJson(vmk, AD_LABELS.preferences, record);
  }
  await http.put('/api/me/prefs', { sealedPrefs });
  return record;
}
