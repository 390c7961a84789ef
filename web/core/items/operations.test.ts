import { describe, expect, it } from 'vitest';
import { conflictCopy, sameItem } from './conflicts';
import { historyLimit, itemVersion, matchModes, type ItemValueV2 } from './itemValue';
import { keepPasswordHistory, setItemPassword } from './passwordHistory';
import { blankItem, itemUris, upgradeItem } from './upgrade';

const now = new Date('2025-03-05T10:00:00.000Z');
const earlier = '2024-01-01T00:00:00.000Z';
const login = (password: string, history: { password: string; changedAt: string }[] = []) =>
  upgradeItem({
    v: 2,
    type: 'login',
    title: 'Mail',
    fields: { username: 'ann', password },
    history,
    updatedAt: earlier,
  });

describe('constants', () => {
  it('match the stored schema', () => {
    expect([itemVersion, historyLimit, matchModes]).toEqual([
      2,
      10,
      ['domain', 'host', 'startsWith', 'exact', 'regex', 'never'],
    ]);
  });
});

describe('upgradeItem', () => {
  it('moves a version-1 sign-in address into the uris', () => {
    const upgraded = upgradeItem(
      { type: 'login', title: 'Shop', fields: { url: '  example.org ', username: 'ann' } },
      now,
    );
    expect(upgraded).toMatchObject({
      v: 2,
      fields: { username: 'ann' },
      uris: [{ uri: 'example.org', match: 'domain' }],
      updatedAt: now.toISOString(),
      favourite: false,
      custom: [],
      history: [],
      passkeys: [],
    });
    expect(upgraded.fields).not.toHaveProperty('url');
  });

  it.each([
    ['a sign-in with a blank url loses the field', { type: 'login', fields: { url: '  ' } }, {}],
    [
      'a note keeps its url field',
      { type: 'note', fields: { url: 'example.org' } },
      { url: 'example.org' },
    ],
  ])('%s', (_case, stored, fields) => {
    const upgraded = upgradeItem(stored, now);
    expect(upgraded.fields).toEqual(fields);
    expect(upgraded.uris).toEqual([]);
  });

  it.each([
    ['current', { v: 2, title: ' t ', updatedAt: earlier }],
    ['newer', { v: 3, title: 't', extra: true }],
  ])('returns a %s value normalised and unchanged', (_case, stored) => {
    const upgraded = upgradeItem(stored, now);
    expect(upgraded.title).toBe('t');
    expect(upgraded).not.toHaveProperty('extra');
    expect(JSON.stringify(upgraded)).not.toContain(now.toISOString());
  });

  it('gives the uris of any version', () => {
    expect(itemUris({ type: 'login', fields: { url: ' a.example ' } })).toEqual([
      { uri: 'a.example', match: 'domain' },
    ]);
    expect(itemUris({ type: 'note', fields: { url: 'a.example' } })).toEqual([]);
    expect(
      itemUris({ v: 2, type: 'login', uris: [{ uri: 'b', match: 'host' }], fields: { url: 'a' } }),
    ).toEqual([{ uri: 'b', match: 'host' }]);
    expect(itemUris({ v: 3, uris: [{ uri: 'c' }] })).toEqual([{ uri: 'c', match: 'domain' }]);
  });
});

describe('password history', () => {
  it('puts a changed password at the front of the history', () => {
    const changed = setItemPassword(login('old'), 'new', now);
    expect(changed).toMatchObject({
      fields: { password: 'new' },
      history: [{ password: 'old', changedAt: now.toISOString() }],
      updatedAt: now.toISOString(),
    });
  });

  it('keeps the ten newest old passwords', () => {
    const history = Array.from({ length: 10 }, (_, i) => ({
      password: `p${i}`,
      changedAt: earlier,
    }));
    const changed = setItemPassword(login('old', history), 'new', now);
    expect((changed as ItemValueV2).history.map((h) => h.password)).toEqual([
      'old',
      'p0',
      'p1',
      'p2',
      'p3',
      'p4',
      'p5',
      'p6',
      'p7',
      'p8',
    ]);
  });

  it('changes nothing when the password is the same', () => {
    expect(setItemPassword(login('same'), 'same', now)).toEqual(login('same'));
  });

  it('records no history when there was no password', () => {
    const changed = setItemPassword(login(''), 'first', now);
    expect(changed).toMatchObject({
      fields: { password: 'first' },
      history: [],
      updatedAt: now.toISOString(),
    });
  });

  it('leaves a newer value as it is', () => {
    const newer = {
      v: 3,
      type: 'login',
      title: '',
      fields: { password: 'a' },
      attachments: [],
      uris: [],
      newer: true,
    };
    expect(setItemPassword(newer, 'b', now)).toEqual(newer);
  });

  it('moves the previous password of a saved sign-in into history', () => {
    const saved = keepPasswordHistory(login('old'), { ...login('new'), title: 'Renamed' }, now);
    expect(saved).toMatchObject({
      title: 'Renamed',
      fields: { password: 'new' },
      history: [{ password: 'old' }],
    });
    expect(keepPasswordHistory(login('same'), login('same'), now)).toEqual(login('same'));
  });

  it.each([
    ['without an old value', undefined, { type: 'login', fields: { password: 'x' } }],
    [
      'for another type',
      { type: 'card', fields: { password: 'a' } },
      { type: 'card', fields: { password: 'b' } },
    ],
  ])('only normalises %s', (_case, old, value) => {
    expect(keepPasswordHistory(old, value, now)).toEqual({
      type: value.type,
      title: '',
      fields: value.fields,
      attachments: [],
    });
  });
});

describe('conflict copies and equality', () => {
  it.each([
    ['Bank', new Date('2025-03-05T23:59:00Z'), 'Bank (conflict 5 Mar)'],
    ['', new Date('2026-01-01T00:00:00Z'), 'Untitled (conflict 1 Jan)'],
    ['Late', new Date('2025-12-31T23:30:00-02:00'), 'Late (conflict 1 Jan)'],
  ])('titles a copy of %j', (title, at, expected) => {
    expect(conflictCopy({ v: 2, title }, at).title).toBe(expected);
  });

  it('compares normalised values whatever the member order', () => {
    const a = { v: 2, type: 'login', title: 'x', fields: { a: '1', b: '2' } };
    const b = { fields: { b: '2', a: '1' }, title: ' x ', type: 'login', v: 2, favourite: 'no' };
    expect(sameItem(a, b)).toBe(true);
    expect(sameItem(a, { ...a, fields: { a: '1', b: '3' } })).toBe(false);
  });

  it('makes blank items from templates', () => {
    expect(blankItem('spaceship')).toMatchObject({
      v: 2,
      type: 'note',
      title: '',
      fields: { notes: '' },
      attachments: [],
    });
    expect(blankItem('card').fields).toEqual({
      holder: '',
      number: '',
      expiry: '',
      cvv: '',
      pin: '',
      notes: '',
    });
    expect(blankItem('document').fields).toEqual({});
  });
});
