// Dates as the "en-ZA" convention writes them ("07 Dec 2026", "07 December
// 2026", "07 Dec 2026, 09:05"), spelled out here rather than asked of Intl so
// that every engine writes the same text whatever its locale data.

export const monthNames = [
  'January',
  'February',
  'March',
  'April',
  'May',
  'June',
  'July',
  'August',
  'September',
  'October',
  'November',
  'December',
] as const;

/** A time as the service and the records give it: milliseconds, an ISO text or a date. */
export type TimeValue = number | string | Date | null | undefined;

const two = (n: number) => String(n).padStart(2, '0');

function toDate(time: TimeValue): Date | undefined {
  if (time === null || time === undefined || time === '') return undefined;
  const date = time instanceof Date ? time : new Date(time);
  return Number.isNaN(date.getTime()) ? undefined : date;
}

function dayMonthYear(date: Date, month: string): string {
  return `${two(date.getDate())} ${month} ${date.getFullYear()}`;
}

/** The medium date in local time, "07 Dec 2026"; empty for no time. */
export function formatMediumDate(time: TimeValue): string {
  const date = toDate(time);
  return date ? dayMonthYear(date, monthNames[date.getMonth()]!.slice(0, 3)) : '';
}

/** The long date in local time, "07 December 2026"; empty for no time. */
export function formatLongDate(time: TimeValue): string {
  const date = toDate(time);
  return date ? dayMonthYear(date, monthNames[date.getMonth()]!) : '';
}

/** The medium date with a short 24-hour time, "07 Dec 2026, 09:05"; empty for no time. */
export function formatDateTime(time: TimeValue): string {
  const date = toDate(time);
  return date ? `${formatMediumDate(date)}, ${two(date.getHours())}:${two(date.getMinutes())}` : '';
}
