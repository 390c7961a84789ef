import { describe, expect, it } from 'vitest';
import { matchItems, rankMatches } from './rankMatches';

function item(
  id: string,
  title: string,
  uris: { uri: string; match?: string }[],
  favourite = false,
) {
  return { id, value: { v: 2, type: 'login', title, favourite, uris, fields: {} } };
}

const items = [
  item('other', 'Other', [{ uri: 'shop.example.com' }]),
  item('parent', 'Bravo', [{ uri: 'example.com' }]),
  item('alpha', 'alpha', [{ uri: 'www.example.com' }]),
  item('fav', 'Zulu', [{ uri: 'www.example.com' }], true),
  item('none', 'Nope', [{ uri: 'example.org' }, { uri: 'www.example.com', match: 'never' }]),
  item('multi', 'Multi', [
    { uri: 'shop.example.com' },
    { uri: 'https://www.example.com/', match: 'startsWith' },
  ]),
  item('exact', 'Exact', [{ uri: 'https://www.example.com/login', match: 'exact' }]),
  {
    id: 'legacy',
    value: { type: 'login', title: 'Legacy', fields: { url: 'https://www.example.com' } },
  },
  { id: 'broken', error: 'unreadable' },
];

describe('rankMatches', () => {
  it('orders by rank, then favourites, then title in locale order', () => {
    expect(
      rankMatches(items, 'https://www.example.com/login').map(({ it, tier }) => [it.id, tier]),
    ).toEqual([
      ['exact', 'host'],
      ['multi', 'host'],
      ['fav', 'host'],
      ['alpha', 'host'],
      ['legacy', 'host'],
      ['parent', 'near'],
      ['other', 'domain'],
    ]);
  });

  it('gives the items alone in the same order', () => {
    expect(matchItems(items, 'https://shop.example.com/').map((it) => it.id)).toEqual([
      'multi',
      'other',
      'parent',
      'fav',
      'alpha',
      'legacy',
    ]);
  });

  it('matches nothing on an unreadable page address', () => {
    expect(rankMatches(items, '')).toEqual([]);
  });
});
