import { describe, expect, it } from 'vitest';
import { normaliseItem } from '../../web/core/items';
import { totpCode } from '../../web/core/otp';
import { itemFieldValue, itemFields } from './itemFields';

const SECRET = 'JBSWY3DPEHPK3PXP';
const item = normaliseItem({
  v: 2,
  type: 'login',
  title: 'Router',
  fields: { username: 'admin', password: 'hunter2', notes: 'n' },
  totp: SECRET,
  custom: [
    { name: 'PIN', value: '1234', hidden: true },
    { name: '', value: 'hall', hidden: false },
    { name: 'Empty', value: '', hidden: false },
  ],
});

describe('item fields', () => {
  it.each([
    [false, ['username', 'password', 'totp', 'custom:0', 'custom:1']],
    [true, ['username', 'totp', 'custom:1']],
  ])('lists what may be copied (fill-only %s)', (fillOnly, fields) => {
    expect(itemFields(item, { fillOnly }).map((entry) => entry.field)).toEqual(fields);
  });

  it('labels unnamed custom fields by position and marks hidden ones secret', () => {
    expect(itemFields(item, { fillOnly: false }).slice(2)).toEqual([
      { field: 'totp', label: 'One-time code' },
      { field: 'custom:0', label: 'PIN', secret: true },
      { field: 'custom:1', label: 'Field 2', secret: false },
    ]);
  });

  it.each([
    ['username', 'admin'],
    ['custom:1', 'hall'],
    ['custom:9', ''],
    ['website', ''],
    ['constructor', ''],
  ])('reads %s as %o', (field, value) => {
    expect(itemFieldValue(item, field, 0)).toBe(value);
  });

  it('reads the current one-time code', () => {
    const now = Date.UTC(2030, 0, 1);
    expect(itemFieldValue(item, 'totp', now)).toBe(totpCode(SECRET, now).code);
  });
});
