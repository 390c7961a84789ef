import { describe, expect, it } from 'vitest';
import { normaliseItem } from './normalise';

const v2Defaults = {
  v: 2,
  type: 'note',
  title: '',
  fields: {},
  attachments: [],
  favourite: false,
  uris: [],
  custom: [],
  history: [],
  passkeys: [],
  updatedAt: '',
};

describe('normaliseItem', () => {
  it.each([null, 'text', 42, [1, 2], undefined])(
    'makes an empty version-1 note of %j',
    (stored) => {
      expect(normaliseItem(stored)).toEqual({
        type: 'note',
        title: '',
        fields: {},
        attachments: [],
      });
    },
  );

  it.each([
    ['no v', {}],
    ['v 1', { v: 1 }],
    ['v "2"', { v: '2' }],
    ['v 2.5', { v: 2.5 }],
  ])('reads a value with %s as version 1', (_case, stored) => {
    expect(normaliseItem({ ...stored, favourite: true, uris: [{ uri: 'a' }] })).not.toHaveProperty(
      'v',
    );
  });

  it('repairs the members of a version-2 value and keeps them in order', () => {
    const stored = {
      totp: '  JBSWY3DPEHPK3PXP ',
      updatedAt: '2025-01-01T00:00:00.000Z',
      v: 2,
      type: 'login',
      title: '  Bank  ',
      fields: { username: 'ann', pin: 1234, gone: null, nested: {}, url: 'x' },
      attachments: [
        { fileId: 'f1' },
        { fileId: 2 },
        'f3',
        { fileId: 'f4', name: 'a.pdf', type: 'application/pdf', size: 10 },
      ],
      versions: [{ fileId: 'f0', size: 'big' }],
      favourite: 'yes',
      uris: [
        { uri: ' https://a.example ', match: 'exact' },
        { uri: '  ' },
        { uri: 'b.example', match: 'fuzzy' },
        { match: 'host' },
      ],
      custom: [
        { name: 'Q', value: 7, hidden: 1 },
        { value: 'no name' },
        { name: 'R', value: 'r', hidden: true },
      ],
      history: Array.from({ length: 12 }, (_, i) => ({
        password: `p${i}`,
        ...(i === 0 ? { changedAt: 't' } : {}),
      })),
      passkeys: [
        { credentialId: 'c', rpId: 'r', privateKey: 'k', signCount: -1 },
        { credentialId: 'c2', rpId: 'r2', privateKey: 'k2', signCount: 5, userName: 'ann' },
        { credentialId: 'c3', rpId: 'r3' },
      ],
    };
    const item = normaliseItem(stored);
    expect(Object.keys(item)).toEqual([
      'v',
      'type',
      'title',
      'fields',
      'attachments',
      'versions',
      'favourite',
      'uris',
      'custom',
      'history',
      'passkeys',
      'updatedAt',
      'totp',
    ]);
    expect(item).toEqual({
      v: 2,
      type: 'login',
      title: 'Bank',
      fields: { username: 'ann', url: 'x' },
      attachments: [
        { fileId: 'f1', name: 'file', type: 'application/octet-stream', size: 0 },
        { fileId: 'f4', name: 'a.pdf', type: 'application/pdf', size: 10 },
      ],
      versions: [
        { fileId: 'f0', name: 'file', type: 'application/octet-stream', size: 0, savedAt: '' },
      ],
      favourite: false,
      uris: [
        { uri: 'https://a.example', match: 'exact' },
        { uri: 'b.example', match: 'domain' },
      ],
      custom: [
        { name: 'Q', value: '', hidden: false },
        { name: 'R', value: 'r', hidden: true },
      ],
      history: Array.from({ length: 10 }, (_, i) => ({
        password: `p${i}`,
        changedAt: i === 0 ? 't' : '',
      })),
      passkeys: [
        {
          credentialId: 'c',
          rpId: 'r',
          userHandle: '',
          userName: '',
          privateKey: 'k',
          signCount: 0,
          createdAt: '',
        },
        {
          credentialId: 'c2',
          rpId: 'r2',
          userHandle: '',
          userName: 'ann',
          privateKey: 'k2',
          signCount: 5,
          createdAt: '',
        },
      ],
      updatedAt: '2025-01-01T00:00:00.000Z',
      totp: 'JBSWY3DPEHPK3PXP',
    });
  });

  it.each([
    ['an empty value', { v: 2 }, v2Defaults],
    ['an empty type and a blank code', { v: 2, type: '', totp: '  ', versions: [] }, v2Defaults],
    ['any type text', { v: 2, type: 'spaceship' }, { ...v2Defaults, type: 'spaceship' }],
    ['fields that are a list', { v: 2, fields: ['a'] }, v2Defaults],
  ])('gives defaults for %s', (_case, stored, expected) => {
    expect(normaliseItem(stored)).toEqual(expected);
  });

  it('keeps only the shared members of a version-1 value', () => {
    expect(
      normaliseItem({
        type: 'login',
        title: 't',
        fields: { url: ' a ' },
        favourite: true,
        history: [{ password: 'x' }],
        versions: [{ fileId: 'f' }],
      }),
    ).toEqual({
      type: 'login',
      title: 't',
      fields: { url: ' a ' },
      attachments: [],
      versions: [
        { fileId: 'f', name: 'file', type: 'application/octet-stream', size: 0, savedAt: '' },
      ],
    });
  });

  it('marks a value of a later version as newer and read-only', () => {
    expect(
      normaliseItem({
        v: 3,
        type: 'login',
        title: 'x',
        fields: {},
        uris: [{ uri: 'a.example' }],
        future: 1,
        history: [],
      }),
    ).toEqual({
      v: 3,
      type: 'login',
      title: 'x',
      fields: {},
      attachments: [],
      uris: [{ uri: 'a.example', match: 'domain' }],
      newer: true,
    });
  });

  it('is stable', () => {
    const once = normaliseItem({
      v: 2,
      title: ' a ',
      uris: [{ uri: ' b ' }],
      history: [{ password: 'p' }],
    });
    expect(normaliseItem(once)).toEqual(once);
  });
});
