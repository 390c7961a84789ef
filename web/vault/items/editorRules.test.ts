import { describe, expect, it } from 'vitest';
import { blankItem, type ItemValueV2 } from '../../core/items';
import type { Reminder } from '../../core/operations';
import {
  BAD_REMINDER_EMAIL,
  BAD_REMINDER_LEAD,
  BAD_TOTP,
  changeKind,
  finishedItem,
  reminderDecision,
  reminderForm,
  totpProblem,
  type ReminderForm,
} from './editorRules';

const passport = (expires = '2027-05-31'): ItemValueV2 => ({
  ...blankItem('identity'),
  title: 'Passport',
  fields: { ...blankItem('identity').fields, expires },
});
const on = (change: Partial<ReminderForm> = {}): ReminderForm => ({
  on: true,
  email: ' Ann@Example.com ',
  amount: '1',
  unit: 'months',
  ...change,
});
const stored: Reminder = { email: 'ann@example.com', expiresOn: '2027-05-31', leadDays: 30 };

describe('reminderDecision', () => {
  it.each<[string, ItemValueV2, ReminderForm, Reminder | undefined, unknown]>([
    [
      'off, nothing stored: leave',
      passport(),
      on({ on: false }),
      undefined,
      { decision: undefined },
    ],
    ['off, stored: delete', passport(), on({ on: false }), stored, { decision: null }],
    ['no expiry date, stored: delete', passport(''), on(), stored, { decision: null }],
    [
      'on, nothing stored: store, e-mail trimmed and lower case',
      passport(),
      on({ amount: '30', unit: 'days' }),
      undefined,
      { decision: stored },
    ],
    [
      'unchanged: leave',
      passport(),
      on({ amount: '30', unit: 'days' }),
      stored,
      { decision: undefined },
    ],
    [
      'changed date: store',
      passport('2028-01-10'),
      on({ amount: '2', unit: 'weeks' }),
      stored,
      { decision: { email: 'ann@example.com', expiresOn: '2028-01-10', leadDays: 14 } },
    ],
    [
      '3 months before 31 May ends on the last day of February',
      passport('2027-05-31'),
      on({ amount: '3' }),
      undefined,
      { decision: { email: 'ann@example.com', expiresOn: '2027-05-31', leadDays: 92 } },
    ],
    [
      'in a leap year, 29 February',
      passport('2028-05-31'),
      on({ amount: '3' }),
      undefined,
      { decision: { email: 'ann@example.com', expiresOn: '2028-05-31', leadDays: 92 } },
    ],
    [
      'more than 3650 days',
      passport(),
      on({ amount: '3651', unit: 'days' }),
      undefined,
      { problem: BAD_REMINDER_LEAD },
    ],
    ['zero', passport(), on({ amount: '0' }), undefined, { problem: BAD_REMINDER_LEAD }],
    [
      'not a whole number',
      passport(),
      on({ amount: '1.5' }),
      undefined,
      { problem: BAD_REMINDER_LEAD },
    ],
    [
      'a bad e-mail',
      passport(),
      on({ email: 'ann@example' }),
      undefined,
      { problem: BAD_REMINDER_EMAIL },
    ],
    ['a blank e-mail', passport(), on({ email: '  ' }), stored, { problem: BAD_REMINDER_EMAIL }],
  ])('%s', (_name, value, form, old, expected) => {
    expect(reminderDecision(value, form, old)).toEqual(expected);
  });
});

describe('reminderForm', () => {
  it.each<[Reminder | undefined, ReminderForm]>([
    [undefined, { on: false, email: 'me@example.com', amount: '1', unit: 'months' }],
    [
      { ...stored, leadDays: 14 },
      { on: true, email: stored.email, amount: '2', unit: 'weeks' },
    ],
    [
      { ...stored, leadDays: 30 },
      { on: true, email: stored.email, amount: '30', unit: 'days' },
    ],
  ])('%j', (old, expected) => {
    expect(reminderForm(old, 'me@example.com')).toEqual(expected);
  });
});

describe('changeKind', () => {
  it('login to card keeps the title, shared fields, websites, custom fields and passkeys', () => {
    const login: ItemValueV2 = {
      ...blankItem('login'),
      title: 'Shop',
      fields: { username: 'ann', password: 'pw', notes: 'n' },
      uris: [{ uri: 'https://shop.example', match: 'domain' }],
      custom: [{ name: 'PIN', value: '1', hidden: true }],
    };
    const card = changeKind(login, 'card');
    expect(card.type).toBe('card');
    expect(card.title).toBe('Shop');
    expect(card.fields).toEqual({
      holder: '',
      number: '',
      expiry: '',
      cvv: '',
      pin: '',
      notes: 'n',
    });
    expect(card.uris).toEqual(login.uris);
    expect(card.custom).toEqual(login.custom);
  });
});

describe('finishedItem', () => {
  it('drops blank websites and unnamed custom fields', () => {
    const value: ItemValueV2 = {
      ...blankItem('login'),
      title: 'Shop',
      uris: [
        { uri: '   ', match: 'domain' },
        { uri: ' https://shop.example ', match: 'host' },
      ],
      custom: [
        { name: ' ', value: 'orphan', hidden: false },
        { name: 'PIN', value: '1', hidden: true },
      ],
    };
    const saved = finishedItem(value, undefined) as ItemValueV2;
    expect(saved.uris).toEqual([{ uri: 'https://shop.example', match: 'host' }]);
    expect(saved.custom).toEqual([{ name: 'PIN', value: '1', hidden: true }]);
  });

  it('moves a replaced password into the history', () => {
    const old = {
      ...blankItem('login'),
      title: 'Shop',
      fields: { username: 'a', password: 'old', notes: '' },
    };
    const saved = finishedItem(
      { ...old, fields: { ...old.fields, password: 'new' } },
      old,
      new Date('2026-01-02T00:00:00Z'),
    ) as ItemValueV2;
    expect(saved.fields.password).toBe('new');
    expect(saved.history).toEqual([{ password: 'old', changedAt: '2026-01-02T00:00:00.000Z' }]);
  });
});

describe('totpProblem', () => {
  it.each([
    ['', null],
    ['JBSWY3DPEHPK3PXP', null],
    ['otpauth://totp/Shop:ann?secret=JBSWY3DPEHPK3PXP&issuer=Shop', null],
    ['not a key!', BAD_TOTP],
  ])('%s', (totp, expected) => {
    expect(totpProblem({ ...blankItem('login'), totp })).toBe(expected);
  });
});
