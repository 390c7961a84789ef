import { describe, expect, it, vi } from 'vitest';
import { normaliseItem, type ItemValue } from '../items';
import {
  secretKey,
  splitNewTotp,
  totpEntries,
  totpItem,
  type TotpVaultItem,
} from './authenticator';
import type { TotpCandidate } from './candidates';
import { parseTotp } from './parseTotp';

// The real reader, counted.
vi.mock('./parseTotp', async (original) => {
  const real = await original<typeof import('./parseTotp')>();
  return { parseTotp: vi.fn(real.parseTotp) };
});

function vaultItem(id: string, value: Record<string, unknown>, folderId = 'f1'): TotpVaultItem {
  return { id, folderId, value: normaliseItem({ v: 2, type: 'login', ...value }) as ItemValue };
}

const candidate = (uri: string, issuer = '', account = ''): TotpCandidate => ({
  issuer,
  account,
  uri,
});

describe('secretKey', () => {
  it.each([
    ['jbsw y3dp ehpk 3pxp', 'JBSWY3DPEHPK3PXP'],
    ['otpauth://totp/x?secret=jbswy3dpehpk3pxp&digits=8', 'JBSWY3DPEHPK3PXP'],
    ['not base32!', undefined],
    ['otpauth://hotp/x?secret=JBSWY3DPEHPK3PXP', undefined],
  ])('of %s is %s', (text, key) => {
    expect(secretKey(text)).toBe(key);
  });
});

describe('splitNewTotp', () => {
  const items = [
    vaultItem('stored', { totp: 'otpauth://totp/Bank:me?secret=MZXW6YTBOI' }),
    vaultItem('bad', { totp: 'not base32!' }),
    { id: 'broken', folderId: 'f1', error: 'unreadable' },
  ];

  it('puts stored secrets and repeats among the candidates in dupes', () => {
    const first = candidate('otpauth://totp/Shop:me?secret=JBSWY3DPEHPK3PXP');
    const repeat = candidate('otpauth://totp/Shop:me?secret=JBSWY3DPEHPK3PXP');
    const stored = candidate('mzxw 6ytb oi');
    expect(splitNewTotp([first, repeat, stored], items)).toEqual({
      fresh: [first],
      dupes: [repeat, stored],
    });
  });

  it('keeps candidates whose secret does not parse fresh, however often', () => {
    const bad = candidate('not base32!');
    expect(splitNewTotp([bad, bad], items)).toEqual({ fresh: [bad, bad], dupes: [] });
  });
});

describe('totpItem', () => {
  const uri = 'otpauth://totp/Shop:ann?secret=JBSWY3DPEHPK3PXP&issuer=Shop';

  it.each([
    ['  My shop  ', 'Shop', 'ann', 'My shop'],
    ['', 'Shop', 'ann', 'Shop'],
    ['', '', 'ann', 'ann'],
    ['', '', '', 'Authenticator'],
    ['x'.repeat(250), 'Shop', '', 'x'.repeat(200)],
  ])('titled %j with issuer %j and account %j is %j', (title, issuer, account, expected) => {
    const value = totpItem(candidate(uri, issuer, account), title);
    expect(value).toMatchObject({ v: 2, type: 'login', title: expected, totp: uri });
    expect(value.fields).toEqual(account ? { username: account } : {});
  });

  it('is titled by the issuer without a title', () => {
    expect(totpItem(candidate(uri, 'Shop', 'ann')).title).toBe('Shop');
  });
});

describe('totpEntries', () => {
  it('lists readable items with a code, by name in locale order, then account and id', () => {
    const items = [
      vaultItem('c', {
        title: 'bank',
        fields: { username: 'zoe' },
        totp: 'JBSWY3DPEHPK3PXP',
        favourite: true,
      }),
      vaultItem('b', { totp: 'otpauth://totp/Bank:amy?secret=JBSWY3DPEHPK3PXP' }, 'f2'),
      vaultItem('a', { totp: 'otpauth://totp/Bank:amy?secret=JBSWY3DPEHPK3PXP' }),
      vaultItem('d', { title: 'Broken', totp: 'not base32!' }),
      vaultItem('e', { totp: 'JBSWY3DPEHPK3PXP' }),
      vaultItem('none', { title: 'No code' }),
      { id: 'broken', folderId: 'f1', error: 'unreadable' },
      {
        id: 'old',
        folderId: 'f1',
        value: normaliseItem({ type: 'login', title: 'V1', totp: 'JBSWY3DPEHPK3PXP' }),
      },
    ];
    expect(
      totpEntries(items).map(({ id, folderId, name, account, valid }) => ({
        id,
        folderId,
        name,
        account,
        valid,
      })),
    ).toEqual([
      { id: 'e', folderId: 'f1', name: '(untitled)', account: '', valid: true },
      { id: 'c', folderId: 'f1', name: 'bank', account: 'zoe', valid: true },
      { id: 'a', folderId: 'f1', name: 'Bank', account: 'amy', valid: true },
      { id: 'b', folderId: 'f2', name: 'Bank', account: 'amy', valid: true },
      { id: 'd', folderId: 'f1', name: 'Broken', account: '', valid: false },
    ]);
    expect(totpEntries(items)[1]?.value.favourite).toBe(true);
  });

  it('reads each stored secret once, however often the entries are made', () => {
    const items = ['JBSWY3DPEHPK3PXP', 'otpauth://totp/B:b?secret=GEZDGNBVGY3TQOJQ', '!!'].map(
      (totp, index) => vaultItem(`i${index}`, { totp }),
    );
    vi.mocked(parseTotp).mockClear();
    const first = totpEntries(items);
    const again = totpEntries(items);
    expect(parseTotp).toHaveBeenCalledTimes(3);
    again.forEach((entry, index) => expect(entry.parsed).toBe(first[index]!.parsed));
    const periods = Object.fromEntries(first.map((entry) => [entry.id, entry.parsed?.period]));
    expect(periods).toEqual({ i0: 30, i1: 30, i2: undefined });
  });
});
