import { describe, expect, it } from 'vitest';
import { passEntry } from './passEntry';

describe('passEntry', () => {
  it('reads the password, usernames, addresses, codes, custom fields and notes', () => {
    const text = [
      's3cret ',
      'login: first',
      'Email: second@example.com',
      '  https://one.example/path  ',
      'Website: two.example',
      'otpauth://totp/a?secret=A',
      'TOTP: otpauth://totp/b?secret=B',
      'Security question : blue ',
      '',
      ' indented: not a field',
      'a-very-long-key-name-that-is-over-forty-chars: kept as notes',
      'more notes',
      '',
    ].join('\r\n');
    const { path, value } = passEntry(text, 'Web\\Mail/account.gpg');
    expect(path).toEqual(['Web', 'Mail']);
    expect(value).toMatchObject({
      title: 'account',
      totp: 'otpauth://totp/a?secret=A',
      fields: {
        password: 's3cret ',
        username: 'first',
        notes:
          'indented: not a field\na-very-long-key-name-that-is-over-forty-chars: kept as notes\nmore notes',
      },
      uris: [{ uri: 'https://one.example/path' }, { uri: 'two.example' }],
      custom: [
        { name: 'Email', value: 'second@example.com', hidden: false },
        { name: 'Security question', value: 'blue', hidden: false },
      ],
    });
  });

  it('keeps a custom field for an unknown key, trimmed, and reads CR-only line ends', () => {
    const { value } = passEntry('pw\rSecurity question : blue \rTOTP: x', 'q.gpg');
    expect(value.custom).toEqual([{ name: 'Security question', value: 'blue', hidden: false }]);
    expect(value.totp).toBe('x');
  });

  it.each([
    ['github.com.gpg', [{ uri: 'github.com', match: 'domain' }]],
    ['Sites/www.example.co.uk.gpg', [{ uri: 'www.example.co.uk', match: 'domain' }]],
    ['notes.gpg', []],
    ['server.local.gpg', []],
    ['192.168.1.1.gpg', []],
  ])('uses the title %s as the address only when it is a site', (path, uris) => {
    expect(passEntry('pw', path).value.uris).toEqual(uris);
  });

  it('keeps the URL lines instead of the domain title', () => {
    expect(passEntry('pw\nurl: https://login.example.org', 'example.org.gpg').value.uris).toEqual([
      { uri: 'https://login.example.org', match: 'domain' },
    ]);
  });

  it('names an entry without a name "Untitled"', () => {
    expect(passEntry('', '.gpg').value).toMatchObject({ title: 'Untitled', fields: {} });
  });
});
