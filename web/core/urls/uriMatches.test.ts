import { describe, expect, it } from 'vitest';
import { matchModes } from '../items';
import { uriMatches, type MatchableUri } from './uriMatches';

const cases: [string, MatchableUri, string, boolean][] = [
  ['domain: the same host', { uri: 'example.com' }, 'https://example.com/login', true],
  [
    'domain: a subdomain',
    { uri: 'example.com', match: 'domain' },
    'https://www.example.com/',
    true,
  ],
  [
    'domain: a parent domain',
    { uri: 'https://login.example.com', match: 'domain' },
    'https://example.com/',
    true,
  ],
  [
    'domain: another domain',
    { uri: 'example.com', match: 'domain' },
    'https://example.org/',
    false,
  ],
  [
    'domain: a lookalike suffix',
    { uri: 'example.com', match: 'domain' },
    'https://badexample.com/',
    false,
  ],
  [
    'domain: a sibling under a private suffix',
    { uri: 'alice.github.io', match: 'domain' },
    'https://bob.github.io/',
    false,
  ],
  [
    'domain: a subdomain under a private suffix',
    { uri: 'alice.github.io', match: 'domain' },
    'https://www.alice.github.io/',
    true,
  ],
  [
    'domain: http entry on the https page',
    { uri: 'http://example.com', match: 'domain' },
    'https://example.com/',
    true,
  ],
  [
    'domain: a host with a port',
    { uri: 'localhost:8080/login', match: 'domain' },
    'https://localhost:8080/',
    true,
  ],
  ['domain: an IP address', { uri: '192.168.1.1', match: 'domain' }, 'https://192.168.1.2/', false],
  [
    'host: same host and port',
    { uri: 'https://example.com:8443/a', match: 'host' },
    'https://example.com:8443/b',
    true,
  ],
  [
    'host: another port',
    { uri: 'https://example.com:8443/a', match: 'host' },
    'https://example.com/a',
    false,
  ],
  ['host: a subdomain', { uri: 'example.com', match: 'host' }, 'https://www.example.com/', false],
  [
    'startsWith: a page below',
    { uri: 'https://example.com/app', match: 'startsWith' },
    'https://example.com/app/settings',
    true,
  ],
  [
    'startsWith: a longer name',
    { uri: 'https://example.com/app', match: 'startsWith' },
    'https://example.com/apple',
    true,
  ],
  [
    'startsWith: a page above',
    { uri: 'https://example.com/app', match: 'startsWith' },
    'https://example.com/ap',
    false,
  ],
  [
    'exact: the same address',
    { uri: 'example.com/login', match: 'exact' },
    'https://example.com/login',
    true,
  ],
  [
    'exact: another query',
    { uri: 'https://example.com/login', match: 'exact' },
    'https://example.com/login?next=1',
    false,
  ],
  [
    'regex: matches',
    { uri: '^https://[a-z]+\\.example\\.com/', match: 'regex' },
    'https://shop.example.com/cart',
    true,
  ],
  ['regex: unanchored', { uri: 'example', match: 'regex' }, 'http://www.example.org/', true],
  ['regex: case matters', { uri: 'EXAMPLE', match: 'regex' }, 'https://example.com/', false],
  ['regex: invalid', { uri: '(', match: 'regex' }, 'https://example.com/(', false],
  ['never', { uri: 'example.com', match: 'never' }, 'https://example.com/', false],
  [
    'app page: the same address',
    { uri: 'androidapp://com.example', match: 'domain' },
    'androidapp://com.example',
    true,
  ],
  [
    'app page: exact',
    { uri: 'androidapp://com.example', match: 'exact' },
    'androidapp://com.example',
    true,
  ],
  [
    'app page: host',
    { uri: 'androidapp://com.example', match: 'host' },
    'androidapp://com.example',
    true,
  ],
  [
    'app page: startsWith',
    { uri: 'androidapp://com.example', match: 'startsWith' },
    'androidapp://com.example',
    false,
  ],
  ['app page: regex', { uri: 'com\\.example', match: 'regex' }, 'androidapp://com.example', false],
  [
    'app page: a web entry',
    { uri: 'com.example', match: 'domain' },
    'androidapp://com.example',
    false,
  ],
  [
    'web page: an app entry',
    { uri: 'androidapp://example.com', match: 'domain' },
    'https://example.com/',
    false,
  ],
  ['no page', { uri: 'example.com' }, '  ', false],
  ['no entry address', { uri: 'http://', match: 'domain' }, 'https://example.com/', false],
];

describe('uriMatches', () => {
  it.each(cases)('%s', (_name, entry, page, expected) => {
    expect(uriMatches(entry, page)).toBe(expected);
  });

  it.each(matchModes.filter((mode) => mode !== 'regex' && mode !== 'never'))(
    'in mode %s an https entry never matches the http page',
    (match) => {
      expect(uriMatches({ uri: 'https://example.com/', match }, 'http://example.com/')).toBe(false);
      expect(uriMatches({ uri: 'https://example.com/', match }, 'https://example.com/')).toBe(true);
    },
  );
});
