import { itemTemplate } from './itemTypes';
import { normaliseItem } from './normalise';

/** Shown under the title in lists: the first filled field that is neither secret nor long text. */
export function itemSubtitle(value: unknown): string {
  const item = normaliseItem(value);
  const template = itemTemplate(item.type);
  const shown = template.fields.find(
    (field) =>
      field.kind !== 'secret' &&
      field.kind !== 'multiline' &&
      (item.fields[field.key] ?? '') !== '',
  );
  return shown ? item.fields[shown.key]! : template.label;
}
