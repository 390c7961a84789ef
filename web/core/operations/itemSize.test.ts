import { beforeAll, describe, expect, it } from 'vitest';
import { randomKey, type Bytes } from '../crypto';
import { clientOf } from '../api/testing';
import type { ItemValue } from '../items';
import { saveItem } from './items';
import { itemFitsService, itemRequestBytes, maxRequestBytes } from './itemSize';
import type { OpsFolder } from './types';

let key: Bytes;
beforeAll(async () => {
  key = await randomKey();
});

/** The body saveItem really sends for this value, in bytes. */
async function sentBytes(value: ItemValue): Promise<number> {
  let body = '';
  const http = clientOf(() => async (_path: string, sent?: unknown) => {
    body = JSON.stringify(sent);
    return { version: 1 };
  });
  const folder: OpsFolder = {
    id: crypto.randomUUID(),
    vaultId: 'v1',
    name: 'Letters',
    kind: 'list',
    key,
    keyVersion: 12,
    readOnly: false,
    parentId: null,
  };
  await saveItem(http, folder, { value });
  return new TextEncoder().encode(body).length;
}

const withNote = (notes: string): ItemValue =>
  ({
    v: 2,
    type: 'note',
    title: 'Long',
    favourite: false,
    fields: { notes },
    attachments: [],
    uris: [],
    custom: [],
    history: [],
    passkeys: [],
    updatedAt: '',
  }) as ItemValue;

describe('the size of a saved item', () => {
  // Around the limit, in ASCII and in characters of two, three and four bytes.
  it.each([
    ['a', 1],
    ['é', 2],
    ['€', 3],
    ['😀', 4],
  ])('judges a note of "%s" against the body saveItem sends', async (unit, bytes) => {
    const near = Math.floor((maxRequestBytes * 3) / 4 / bytes);
    for (const count of [near - 800, near - 400, near - 100, near, near + 100]) {
      const value = withNote(unit.repeat(Math.floor(count)));
      const sent = await sentBytes(value);
      const estimate = itemRequestBytes(value);
      expect(estimate).toBeGreaterThanOrEqual(sent);
      expect(estimate - sent).toBeLessThanOrEqual(1024);
      expect(itemFitsService(value)).toBe(estimate <= maxRequestBytes);
      if (sent > maxRequestBytes) expect(itemFitsService(value)).toBe(false);
    }
  });

  it('passes ordinary items and refuses a 30 MB note', () => {
    expect(itemFitsService(withNote('short'))).toBe(true);
    expect(itemFitsService(withNote('x'.repeat(30_000_000)))).toBe(false);
  });
});
