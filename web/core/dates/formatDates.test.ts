import { describe, expect, it } from 'vitest';
import { formatDateTime, formatLongDate, formatMediumDate } from './formatDates';

const morning = new Date(2026, 11, 7, 9, 5);

describe('dates', () => {
  it.each([
    ['medium', formatMediumDate, '07 Dec 2026'],
    ['long', formatLongDate, '07 December 2026'],
    ['date and time', formatDateTime, '07 Dec 2026, 09:05'],
  ])('writes the %s form as the en-ZA convention does', (_name, format, expected) => {
    expect(format(morning)).toBe(expected);
    expect(format(morning.getTime())).toBe(expected);
    expect(format(morning.toISOString())).toBe(expected);
  });

  it('agrees with the engine’s own en-ZA data', () => {
    const at = new Date(2025, 0, 31, 23, 59);
    const intl = (options: Intl.DateTimeFormatOptions) =>
      new Intl.DateTimeFormat('en-ZA', options).format(at);
    expect(formatMediumDate(at)).toBe(intl({ dateStyle: 'medium' }));
    expect(formatLongDate(at)).toBe(intl({ dateStyle: 'long' }));
    expect(formatDateTime(at)).toBe(intl({ dateStyle: 'medium', timeStyle: 'short' }));
  });

  it.each([null, undefined, '', 'not a date', Number.NaN])('writes nothing for %s', (time) => {
    expect(formatMediumDate(time)).toBe('');
    expect(formatLongDate(time)).toBe('');
    expect(formatDateTime(time)).toBe('');
  });
});
