import type { ItemValue } from './itemValue';
import { itemTemplate } from './itemTypes';
import { normaliseItem } from './normalise';

const dayMs = 86_400_000;
const isoDate = /^(\d{4})-(\d{2})-(\d{2})$/;
const cardExpiry = /^(0?[1-9]|1[0-2]) *\/ *(\d{2}|\d{4})$/;

/** Midnight UTC of a calendar date; a day past the month's end rolls over like Date.UTC. */
function utcDay(year: number, monthIndex: number, day: number): Date {
  const date = new Date(0);
  date.setUTCFullYear(year, monthIndex, day);
  return date;
}

const lastDayOfMonth = (year: number, monthIndex: number) =>
  utcDay(year, monthIndex + 1, 0).getUTCDate();

const two = (n: number) => String(n).padStart(2, '0');

/** The first expiry date among the template's fields, for reminders. */
export function itemExpiry(value: unknown): { label: string; on: string } | undefined {
  const item: ItemValue = normaliseItem(value);
  const template = itemTemplate(item.type);
  for (const field of template.fields) {
    const stored = item.fields[field.key]?.trim() ?? '';
    if (field.kind === 'date' && field.key.startsWith('expir') && isoDate.test(stored)) {
      return { label: field.label, on: stored };
    }
    const card =
      template.type === 'card' && field.key === 'expiry' ? cardExpiry.exec(stored) : null;
    if (card) {
      const month = Number(card[1]);
      const year = card[2]!.length === 2 ? 2000 + Number(card[2]) : Number(card[2]);
      const on = `${String(year).padStart(4, '0')}-${two(month)}-${two(lastDayOfMonth(year, month - 1))}`;
      return { label: field.label, on };
    }
  }
  return undefined;
}

export type ReminderUnit = 'days' | 'weeks' | 'months';

/** How many days before `date` (YYYY-MM-DD) a reminder of `amount` `unit` is due; 1 to 3650 or nothing. */
export function reminderDays(date: string, amount: number, unit: string): number | undefined {
  if (!Number.isInteger(amount) || amount < 1) return undefined;
  let days: number | undefined;
  if (unit === 'days') days = amount;
  else if (unit === 'weeks') days = amount * 7;
  else if (unit === 'months') {
    const parts = isoDate.exec(date);
    if (!parts) return undefined;
    const [year, month, day] = [Number(parts[1]), Number(parts[2]) - 1, Number(parts[3])];
    const targetMonth = (((month - amount) % 12) + 12) % 12;
    const targetYear = year + Math.floor((month - amount) / 12);
    const target = utcDay(
      targetYear,
      targetMonth,
      Math.min(day, lastDayOfMonth(targetYear, targetMonth)),
    );
    days = Math.round((utcDay(year, month, day).getTime() - target.getTime()) / dayMs);
  }
  return days !== undefined && days >= 1 && days <= 3650 ? days : undefined;
}

/** A stored number of days back as the editor's amount and unit. */
export function reminderAmount(days: number): { amount: number; unit: 'days' | 'weeks' } {
  return days % 7 === 0 ? { amount: days / 7, unit: 'weeks' } : { amount: days, unit: 'days' };
}
