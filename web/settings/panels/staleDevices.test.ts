import { describe, expect, it } from 'vitest';
import { staleDevices } from './staleDevices';

const DAY = 24 * 60 * 60 * 1000;
const now = Date.UTC(2030, 5, 1);
const device = (id: string, daysAgo: number | null, name = id, platform = 'linux') => ({
  id,
  name,
  platform,
  createdAt: now - 400 * DAY,
  lastSeenAt: daysAgo === null ? null : now - daysAgo * DAY,
});

describe('staleDevices', () => {
  it.each([
    ['seen yesterday', [device('a', 1)], []],
    ['not seen for 31 days', [device('a', 31)], ['a']],
    ['never seen, added long ago', [device('a', null)], ['a']],
    ['own device after 40 days', [device('own', 40)], []],
    ['older copy seen 3 days ago', [device('a', 1, 'Laptop'), device('b', 3, 'Laptop')], ['b']],
    ['older copy seen a day ago', [device('a', 0.5, 'Laptop'), device('b', 1, 'Laptop')], []],
    [
      'same name, other platform',
      [device('a', 1, 'Laptop'), device('b', 3, 'Laptop', 'windows')],
      [],
    ],
    ['own device as the older copy', [device('a', 1, 'Laptop'), device('own', 3, 'Laptop')], []],
  ])('%s', (_, devices, stale) => {
    expect(staleDevices(devices, 'own', now).map(({ id }) => id)).toEqual(stale);
  });
});
