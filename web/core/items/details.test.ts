import { describe, expect, it } from 'vitest';
import { itemExpiry, reminderAmount, reminderDays } from './dates';
import { itemTemplate, itemTypeGroups, itemTypes } from './itemTypes';
import { itemSubtitle } from './subtitle';

describe('item types', () => {
  it('lists sixteen types in order', () => {
    expect(itemTypes.map((t) => t.type)).toEqual([
      'login',
      'bank',
      'card',
      'insurance',
      'crypto',
      'medical',
      'contact',
      'identity',
      'licence',
      'certificate',
      'will',
      'legal',
      'letter',
      'note',
      'document',
      'checklist',
    ]);
    expect(itemTemplate('crypto').warning).toMatch(/^Anyone who reads a recovery phrase/);
    expect(itemTemplate('unknown')).toBe(itemTemplate('note'));
  });

  it('offers the visible types by group', () => {
    expect(itemTypeGroups().map((g) => [g.label, g.templates.map((t) => t.type)])).toEqual([
      ['Common', ['login', 'bank', 'card', 'identity', 'note']],
      ['Identity and licences', ['licence', 'certificate']],
      ['Money and insurance', ['insurance', 'crypto']],
      ['Health', ['medical']],
      ['People', ['contact']],
      ['Legacy and wishes', ['will', 'legal', 'letter']],
    ]);
  });

  it('ends every template but the letter and hidden ones with notes', () => {
    for (const template of itemTypes.filter((t) => !t.hidden && t.type !== 'letter')) {
      expect(template.fields.at(-1)).toEqual({ key: 'notes', label: 'Notes', kind: 'multiline' });
    }
  });
});

describe('itemSubtitle', () => {
  it.each([
    ['a card with a holder', { type: 'card', fields: { holder: 'Ann', expiry: '3/27' } }, 'Ann'],
    [
      'a card whose holder is empty',
      { type: 'card', fields: { holder: '', number: '4111', expiry: '3/27' } },
      '3/27',
    ],
    [
      'a card with only secrets',
      { type: 'card', fields: { number: '4111', cvv: '1', pin: '2' } },
      'Card',
    ],
    [
      'a contact with only an address',
      { type: 'contact', fields: { address: 'Street 1' } },
      'Contact',
    ],
    ['an unknown type', { type: 'ufo', fields: { notes: 'n' } }, 'Note'],
    ['a sign-in', { v: 2, type: 'login', fields: { username: 'ann', password: 'p' } }, 'ann'],
  ])('of %s', (_case, value, subtitle) => {
    expect(itemSubtitle(value)).toBe(subtitle);
  });
});

describe('itemExpiry', () => {
  it.each([
    ['card', '3/27', { label: 'Expiry (MM/YY)', on: '2027-03-31' }],
    ['card', '02 / 2028', { label: 'Expiry (MM/YY)', on: '2028-02-29' }],
    ['card', ' 12/30 ', { label: 'Expiry (MM/YY)', on: '2030-12-31' }],
    ['card', '13/27', undefined],
    ['card', '0/27', undefined],
    ['card', '3/270', undefined],
    ['card', '2027-03-01', undefined],
  ])('of a %s expiring %j', (type, expiry, expected) => {
    expect(itemExpiry({ type, fields: { expiry } })).toEqual(expected);
  });

  it.each([
    ['identity', { expires: ' 2030-01-31 ' }, { label: 'Expires', on: '2030-01-31' }],
    [
      'certificate',
      { issued: '2020-01-01', expires: '2031-06-30' },
      { label: 'Expires (if it does)', on: '2031-06-30' },
    ],
    ['legal', { signed: '2020-01-01', expires: '2030-5-1' }, undefined],
    ['note', { expires: '2030-01-01' }, undefined],
  ])('of a %s with %j', (type, fields, expected) => {
    expect(itemExpiry({ type, fields })).toEqual(expected);
  });
});

describe('reminders', () => {
  it.each<[string, number, string, number | undefined]>([
    ['2025-03-31', 1, 'months', 31],
    ['2025-03-15', 1, 'months', 28],
    ['2024-03-30', 1, 'months', 30],
    ['2025-01-15', 2, 'months', 61],
    ['2025-01-15', 12, 'months', 366],
    ['2025-06-01', 10, 'days', 10],
    ['2025-06-01', 3, 'weeks', 21],
    ['2025-06-01', 521, 'weeks', 3647],
    ['2025-06-01', 522, 'weeks', undefined],
    ['2025-06-01', 3651, 'days', undefined],
    ['2025-06-01', 0, 'days', undefined],
    ['2025-06-01', 1.5, 'weeks', undefined],
    ['2025-06-01', -2, 'days', undefined],
    ['2025-06-01', 1, 'years', undefined],
    ['not a date', 1, 'months', undefined],
  ])('%s less %d %s is %j days', (date, amount, unit, days) => {
    expect(reminderDays(date, amount, unit)).toBe(days);
  });

  it.each([
    [14, { amount: 2, unit: 'weeks' }],
    [10, { amount: 10, unit: 'days' }],
  ])('shows %d days as %j', (days, amount) => {
    expect(reminderAmount(days)).toEqual(amount);
  });
});
