import {
  historyLimit,
  isNewerItem,
  type ItemValue,
  type ItemValueV2,
  type NewerItemValue,
} from './itemValue';
import { normaliseItem } from './normalise';
import { upgradeItem } from './upgrade';

/** A new password; a changed, non-empty old one goes to the front of the history. Newer values are read-only. */
export function setItemPassword(
  value: unknown,
  password: string,
  now: Date,
): ItemValueV2 | NewerItemValue {
  const item = upgradeItem(value, now);
  const old = item.fields.password ?? '';
  if (isNewerItem(item) || old === password) return item;
  const changedAt = now.toISOString();
  const history =
    old === ''
      ? item.history
      : [{ password: old, changedAt }, ...item.history].slice(0, historyLimit);
  return { ...item, fields: { ...item.fields, password }, history, updatedAt: changedAt };
}

/** Saving a sign-in over an older copy of itself: a changed password moves the old one into history. */
export function keepPasswordHistory(old: unknown, value: unknown, now: Date): ItemValue {
  const item = normaliseItem(value);
  if (old === undefined || old === null || item.type !== 'login') return item;
  const { password: oldPassword } = normaliseItem(old).fields;
  const { password: _new, ...otherFields } = item.fields;
  const withOld = {
    ...item,
    fields: oldPassword === undefined ? otherFields : { ...otherFields, password: oldPassword },
  };
  return setItemPassword(withOld, item.fields.password ?? '', now);
}
