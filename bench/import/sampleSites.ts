import { normaliseItem } from '../../web/core/items';

/** The sites of the made-up exports, by row. */
export const site = (i: number) => ({
  title: `Site ${i}`,
  url: `https://site${i}.example/login`,
  username: `user${i % 97}`,
  group: `Group ${i % 20}`,
});

/** Items already in the vaults for an export of `count` rows: half of them share a site and username with it. */
export function existingItems(count: number) {
  return Array.from({ length: count }, (_, n) => {
    const { title, url, username } = site(n + count / 2);
    return {
      id: `existing-${n}`,
      value: normaliseItem({
        v: 2,
        type: 'login',
        title,
        fields: { username },
        uris: [{ uri: url, match: 'domain' }],
      }),
    };
  });
}
