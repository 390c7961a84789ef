import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { normaliseItem } from '../../core/items';
import { makeImportItem } from './makeImportItem';
import { decodeText, hostOrText, parseDate, splitPath } from './text';

describe('makeImportItem', () => {
  it("builds each value already in the normaliser's form, member order included", () => {
    const text = fc.oneof(
      fc.string({ unit: fc.constantFrom('a', ' ', '\r', '\n', 'é', '_') }),
      fc.constantFrom(null, undefined, 7, true, '__proto__'),
    );
    const input = fc.record(
      {
        type: fc.constantFrom('login', 'note', 'card', ''),
        title: text,
        path: fc.array(text),
        username: text,
        password: text,
        notes: text,
        uris: fc.array(
          fc.oneof(
            text.map(String),
            fc.record({ uri: text, match: fc.constantFrom('host', 'exact', 'odd', undefined) }),
          ),
        ),
        totp: text,
        custom: fc.array(
          fc.record({ name: text, value: text, hidden: fc.constantFrom(true, 'yes') }),
        ),
        history: fc.array(fc.record({ password: text, changedAt: text }), { maxLength: 14 }),
        favourite: fc.boolean(),
        fields: fc.dictionary(fc.constantFrom('number', 'pin', '__proto__'), text),
      },
      { requiredKeys: [] },
    );
    fc.assert(
      fc.property(input, (given) => {
        const { value } = makeImportItem(given);
        expect(JSON.stringify(normaliseItem(value))).toBe(JSON.stringify(value));
      }),
      { numRuns: 500 },
    );
  });

  it('builds a complete login value', () => {
    const entry = makeImportItem({
      title: '  Mail ',
      path: [' Work ', '', null, 'Mail'],
      username: 'ann\r\nx',
      password: 'p\r\nw',
      notes: 'line\rtwo  \n',
      uris: [
        'https://a.example',
        { uri: ' https://a.example ' },
        { uri: 'b.example', match: 'odd' },
        '',
      ],
      totp: ' otpauth://totp/x ',
      custom: [
        { name: ' PIN ', value: '12\r\n', hidden: true },
        { name: ' ', value: 'dropped' },
        { name: 'Empty', value: '' },
        { name: 'Truthy', value: 'v', hidden: 'yes' },
      ],
      history: [
        { password: 'p\r\nw', changedAt: 'x' },
        { password: '', changedAt: 'x' },
        { password: 'old', changedAt: 5 },
      ],
      favourite: true,
    });
    expect(entry).toEqual({
      path: ['Work', 'Mail'],
      value: {
        v: 2,
        type: 'login',
        title: 'Mail',
        favourite: true,
        fields: { username: 'ann\nx', password: 'p\r\nw', notes: 'line\ntwo' },
        attachments: [],
        uris: [
          { uri: 'https://a.example', match: 'domain' },
          { uri: 'b.example', match: 'domain' },
        ],
        totp: 'otpauth://totp/x',
        custom: [
          { name: 'PIN', value: '12\n', hidden: true },
          { name: 'Truthy', value: 'v', hidden: false },
        ],
        history: [{ password: 'old', changedAt: '5' }],
        passkeys: [],
        updatedAt: '',
      },
    });
  });

  it('fills defaults, keeps other types free of login fields and caps the history', () => {
    const note = makeImportItem({ type: 'note', username: 'u', password: 'p', notes: '  ' });
    expect(note.value).toMatchObject({ type: 'note', title: 'Untitled', fields: {}, uris: [] });
    expect(note.value.totp).toBeUndefined();
    expect(note.path).toEqual([]);
    const history = Array.from({ length: 12 }, (_, n) => ({ password: `p${n}`, changedAt: '' }));
    expect(makeImportItem({ history }).value.history.map((entry) => entry.password)).toEqual(
      history.slice(0, 10).map((entry) => entry.password),
    );
    const card = makeImportItem({ type: 'card', fields: { number: 4111, cvv: null, holder: '' } });
    expect(card.value.fields).toEqual({ number: '4111' });
    const odd = makeImportItem({
      type: 'note',
      fields: JSON.parse('{"__proto__": "x", "a": "b"}'),
    });
    expect(Object.getPrototypeOf(odd.value.fields)).toBe(Object.prototype);
    expect(odd.value.fields.a).toBe('b');
  });
});

describe('text helpers', () => {
  it('decodes UTF-8 without its byte-order mark and replaces bad bytes', () => {
    expect(decodeText(new Uint8Array([0xef, 0xbb, 0xbf, 0x61, 0xff, 0x62]))).toBe('a\uFFFDb');
  });

  it.each([
    ['a/b\\c', ['a', 'b', 'c']],
    [' / a //  b ', ['a', 'b']],
    [undefined, []],
  ])('splits the path %j', (text, names) => expect(splitPath(text)).toEqual(names));

  it.each([
    ['https://www.example.com/login', 'www.example.com'],
    ['example.org', 'example.org'],
    ['  not a url at all  ', 'not a url at all'],
    ['', ''],
  ])('takes the host of %j', (text, host) => expect(hostOrText(text)).toBe(host));

  it.each([
    [null, ''],
    ['', ''],
    [1_700_000_000, '2023-11-14T22:13:20.000Z'],
    ['1700000000', '2023-11-14T22:13:20.000Z'],
    [1_700_000_000_000, '2023-11-14T22:13:20.000Z'],
    ['2024-02-03T04:05:06Z', '2024-02-03T04:05:06.000Z'],
    ['yesterday-ish', ''],
  ])('parses the date %j', (value, iso) => expect(parseDate(value)).toBe(iso));
});
