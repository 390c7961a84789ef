import { createHash } from 'node:crypto';
import { describe, expect, it, vi } from 'vitest';
import {
  checkHealth,
  createBreachCheck,
  healthBadges,
  rangeCount,
  pruneHealth,
  rangeRequestsAtOnce,
  sha1Hex,
  sliceMs,
  totpSiteIndex,
  type HealthRow,
  type ItemHealth,
  type TotpSite,
} from './index';
import { strength } from './strength';

const sites: TotpSite[] = [
  { name: 'Example Mail', domains: ['mail.example.com'], doc: 'https://example.com/2fa' },
  { name: 'Shop', domains: ['shop.example.co.uk', 'shop.test'] },
];

interface Seen {
  url: string;
  init: RequestInit;
}

/** A range service over a table of password → count, recording what reached it. */
async function rangeService(
  counts: Record<string, number>,
  { failOn = 0, padding = [] as string[] } = {},
) {
  const table = new Map<string, number>();
  for (const [password, count] of Object.entries(counts)) table.set(await sha1Hex(password), count);
  const seen: Seen[] = [];
  const fetch = (url: string, init: RequestInit = {}) => {
    seen.push({ url, init });
    if (failOn === seen.length) return Promise.resolve(new Response('', { status: 503 }));
    const prefix = url.slice(-5);
    const lines = [...table]
      .filter(([hash]) => hash.startsWith(prefix))
      .map(([hash, count]) => `${hash.slice(5)}:${count}`);
    for (const suffix of padding) lines.push(`${suffix}:0`);
    return Promise.resolve(new Response(lines.join('\r\n')));
  };
  return { fetch, seen };
}

const login = (id: string, password: string, extra: Partial<HealthRow['value']> = {}) => ({
  id,
  value: { type: 'login', fields: { password }, ...extra },
});

const fixedStrength = (score: number) => () => ({ score });

describe('sha1Hex', () => {
  it.each([
    ['', 'DA39A3EE5E6B4B0D3255BFEF95601890AFD80709'],
    ['password', '5BAA61E4C9B93F3F0682250B6CF8331B7EE68FD8'],
    ['pässwörd 🔑', createHash('sha1').update('pässwörd 🔑', 'utf8').digest('hex').toUpperCase()],
  ])('hashes %j as upper-case hex of its UTF-8 bytes', async (text, hex) => {
    expect(await sha1Hex(text)).toBe(hex);
  });
});

describe('createBreachCheck', () => {
  it('sends only the five upper-case hex characters, padded and without credentials', async () => {
    const service = await rangeService({ hunter2: 17 });
    const check = createBreachCheck({ fetch: service.fetch, base: 'https://range.test' });
    expect(await check('hunter2')).toBe(17);
    expect(await check('not in there at all')).toBe(0);
    expect(service.seen).toHaveLength(2);
    for (const { url, init } of service.seen) {
      expect(url).toMatch(/^https:\/\/range\.test\/range\/[0-9A-F]{5}$/);
      expect(new Headers(init.headers).get('Add-Padding')).toBe('true');
      expect(init.credentials).toBe('omit');
      expect(init.referrerPolicy).toBe('no-referrer');
      expect(init.cache).toBe('no-store');
      expect(init.body).toBeUndefined();
    }
  });

  it('asks once per prefix, a few requests at a time', async () => {
    const prefix = (await sha1Hex('hunter2')).slice(0, 5);
    let running = 0;
    let most = 0;
    const urls: string[] = [];
    const fetch = async (url: string) => {
      urls.push(url);
      running += 1;
      most = Math.max(most, running);
      await new Promise((done) => setTimeout(done, 5));
      running -= 1;
      return new Response('');
    };
    const check = createBreachCheck({ fetch, base: '' });
    const passwords = Array.from({ length: 30 }, (_, i) => `password ${i}`);
    await Promise.all(['hunter2', 'hunter2', ...passwords].map(check));
    expect(most).toBe(rangeRequestsAtOnce);
    expect(urls.filter((url) => url.endsWith(prefix))).toHaveLength(1);
    expect(new Set(urls).size).toBe(urls.length);
  });

  it('reports a failure with its status and asks again on the next call', async () => {
    const service = await rangeService({ hunter2: 3 }, { failOn: 1 });
    const check = createBreachCheck({ fetch: service.fetch, base: '' });
    await expect(check('hunter2')).rejects.toMatchObject({
      message: 'HIBP 503',
      code: 'hibp_unavailable',
    });
    expect(await check('hunter2')).toBe(3);
    expect(service.seen).toHaveLength(2);
  });

  it('never counts padding or garbage lines', async () => {
    const suffix = (await sha1Hex('hunter2')).slice(5);
    const service = await rangeService({}, { padding: [suffix] });
    const check = createBreachCheck({ fetch: service.fetch, base: '' });
    expect(await check('hunter2')).toBe(0);
  });
});

describe('rangeCount', () => {
  const suffix = 'A'.repeat(35);
  const other = 'B'.repeat(35);
  it.each([
    [`${suffix}:12`, 12],
    [`${other}:7\r\n  ${suffix.toLowerCase()}:3\r\n${other}:0`, 3],
    [`${other}:9\n${suffix}:4\n`, 4],
    [`${suffix}:0`, 0],
    [`${suffix}:-4`, 0],
    [`${suffix}:x`, 0],
    [`${suffix}:1 2`, 0],
    [`${suffix}A:5`, 0],
    [`B${suffix}:5`, 0],
    [`${suffix.slice(1)}:5`, 0],
    [`${suffix.slice(1)}G:5`, 0],
    [`${suffix}:${'9'.repeat(20)}`, 0],
    ['<html>oops</html>', 0],
  ])('reads %j as %s', (text, count) => {
    expect(rangeCount(text, suffix)).toBe(count);
  });
});

describe('totpSiteIndex', () => {
  it('keys sites by registrable domain, a later one replacing an earlier one', () => {
    const index = totpSiteIndex([...sites, { name: 'Mail again', domains: ['EXAMPLE.com'] }]);
    expect(index.get('example.com')?.name).toBe('Mail again');
    expect(index.get('example.co.uk')?.name).toBe('Shop');
    expect(index.get('shop.test')?.name).toBe('Shop');
    expect(index.has('mail.example.com')).toBe(false);
  });
});

describe('checkHealth', () => {
  const index = totpSiteIndex(sites);

  it('finds reuse among sign-ins only, each naming the others', async () => {
    const rows = [
      login('a', 'same-one'),
      login('b', 'same-one'),
      { id: 'note', value: { type: 'note', fields: { password: 'same-one' } } },
      login('c', 'other'),
    ];
    const result = await checkHealth(rows, { strength: fixedStrength(4), totpSites: index });
    expect(result.checked).toBe(3);
    expect(result.items.a!.reusedWith).toEqual(['b']);
    expect(result.items.b!.reusedWith).toEqual(['a']);
    expect(result.items.c!.reusedWith).toEqual([]);
    expect(result.items.note).toBeUndefined();
    expect(result.counts).toEqual({ weak: 0, reused: 2, breached: 0, missing2fa: 0 });
    expect(result.breachChecked).toBe(false);
  });

  it.each([
    ['a low score', 'whatever', 2, 0, true],
    ['score 3', 'whatever', 3, 0, false],
    ['7 characters under a minimum of 8', 'abcdefg', 4, 8, true],
    ['8 characters under a minimum of 8', 'abcdefgh', 4, 8, false],
  ])('weak: %s', async (_case, password, score, minLength, weak) => {
    const result = await checkHealth([login('a', password)], {
      strength: fixedStrength(score),
      totpSites: index,
      minLength,
    });
    expect(result.items.a).toMatchObject({ weak, score });
  });

  it('leaves an empty password unscored, not weak, not reused and not sent', async () => {
    const service = await rangeService({});
    const result = await checkHealth([login('a', ''), login('b', '')], {
      strength: fixedStrength(0),
      pwned: createBreachCheck({ fetch: service.fetch, base: '' }),
      totpSites: index,
      minLength: 8,
    });
    expect(result.items.a).toEqual({
      weak: false,
      score: null,
      reusedWith: [],
      breaches: null,
      missing2fa: null,
    });
    expect(service.seen).toHaveLength(0);
    expect(result.breachChecked).toBe(true);
  });

  it('counts breaches, one request for two passwords sharing a prefix', async () => {
    const service = await rangeService({ hunter2: 1234 });
    const result = await checkHealth([login('a', 'hunter2'), login('b', 'hunter2')], {
      strength: fixedStrength(4),
      pwned: createBreachCheck({ fetch: service.fetch, base: '' }),
      totpSites: index,
    });
    expect(result.items.a!.breaches).toBe(1234);
    expect(result.counts.breached).toBe(2);
    expect(service.seen).toHaveLength(1);
    expect(result).toMatchObject({ breachChecked: true, breachError: false });
  });

  it('shows no breach at all when the service fails on the second password', async () => {
    const passwords = Array.from({ length: 40 }, (_, i) => `password ${i}`);
    const service = await rangeService(Object.fromEntries(passwords.map((p) => [p, 9])), {
      failOn: 2,
    });
    const result = await checkHealth(
      passwords.map((password, i) => login(`i${i}`, password)),
      {
        strength: fixedStrength(4),
        pwned: createBreachCheck({ fetch: service.fetch, base: '' }),
        totpSites: index,
      },
    );
    // The first alone, then a few at once: none sent once the failure is known.
    expect(service.seen.length).toBeGreaterThanOrEqual(2);
    expect(service.seen.length).toBeLessThanOrEqual(1 + rangeRequestsAtOnce);
    expect(new Set(Object.values(result.items).map((health) => health.breaches))).toEqual(
      new Set([null]),
    );
    expect(result).toMatchObject({ breachChecked: false, breachError: true });
    expect(result.counts.breached).toBe(0);
  });

  it('asks nothing more after a failing first request', async () => {
    const service = await rangeService({}, { failOn: 1 });
    const result = await checkHealth(
      ['a', 'b', 'c'].map((password) => login(password, password)),
      {
        strength: fixedStrength(4),
        pwned: createBreachCheck({ fetch: service.fetch, base: '' }),
        totpSites: index,
      },
    );
    expect(service.seen).toHaveLength(1);
    expect(result.breachError).toBe(true);
  });

  it('estimates and looks up each distinct password once, and reports progress to the end', async () => {
    const estimated: string[] = [];
    const service = await rangeService({});
    const rows = Array.from({ length: 60 }, (_, i) => login(`i${i}`, `password ${i % 7}`));
    const progress: number[] = [];
    const result = await checkHealth([...rows, login('empty', '')], {
      strength: (password) => {
        estimated.push(password);
        return { score: 4 };
      },
      pwned: createBreachCheck({ fetch: service.fetch, base: '' }),
      totpSites: index,
      onProgress: (done, total) => {
        expect(total).toBe(61);
        progress.push(done);
      },
    });
    expect(estimated.sort()).toEqual(Array.from({ length: 7 }, (_, i) => `password ${i}`));
    expect(new Set(service.seen.map(({ url }) => url)).size).toBe(service.seen.length);
    expect(progress).toEqual([...progress].sort((a, b) => a - b));
    expect(progress.at(-1)).toBe(61);
    expect(result.items.i0!.reusedWith).toHaveLength(8);
  });

  it.each([
    [
      'a listed site',
      [{ uri: 'https://mail.example.com/login', match: 'domain' }],
      undefined,
      'Example Mail',
    ],
    [
      'another host of its domain',
      [{ uri: 'www.example.com', match: 'host' }],
      undefined,
      'Example Mail',
    ],
    [
      'a regex entry',
      [{ uri: 'https://mail\\.example\\.com/.*', match: 'regex' }],
      undefined,
      null,
    ],
    ['a never entry', [{ uri: 'https://shop.test', match: 'never' }], undefined, null],
    [
      'the first hit',
      [
        { uri: 'https://nowhere.test', match: 'domain' },
        { uri: 'https://shop.test', match: 'domain' },
        { uri: 'https://example.com', match: 'domain' },
      ],
      undefined,
      'Shop',
    ],
    [
      'an item with a code',
      [{ uri: 'https://example.com', match: 'domain' }],
      'JBSWY3DPEHPK3PXP',
      null,
    ],
    ['an unlisted site', [{ uri: 'https://elsewhere.test', match: 'domain' }], undefined, null],
  ])('missing 2FA: %s', async (_case, uris, totp, name) => {
    const row = login('a', 'pw', { uris, ...(totp ? { totp } : {}), v: 2 } as never);
    const result = await checkHealth([row], { strength: fixedStrength(4), totpSites: index });
    expect(result.items.a!.missing2fa?.name ?? null).toBe(name);
  });

  it('finds the site of an old item by its url field, with the help page', async () => {
    const row = {
      id: 'a',
      value: { type: 'login', fields: { password: '', url: 'mail.example.com' } },
    };
    const result = await checkHealth([row], { strength: fixedStrength(4), totpSites: index });
    expect(result.items.a!.missing2fa).toEqual({
      name: 'Example Mail',
      doc: 'https://example.com/2fa',
    });
  });

  it('reports progress for each item and lets the page run between short slices', async () => {
    // Each reading of the clock is a millisecond later: a slice holds a few items.
    let clock = 0;
    const now = vi.spyOn(performance, 'now').mockImplementation(() => (clock += 1));
    const rows = Array.from({ length: 60 }, (_, i) => login(`i${i}`, `pw${i}`));
    const progress: number[] = [];
    const seenByPage: number[] = [];
    // A message posted at the start reaches the page at the first yield.
    const channel = new MessageChannel();
    channel.port1.onmessage = () => seenByPage.push(progress.length);
    const result = await checkHealth(rows, {
      strength: fixedStrength(4),
      totpSites: index,
      onProgress: (done, total) => {
        expect(total).toBe(60);
        progress.push(done);
        if (done === 1) channel.port2.postMessage(null);
      },
    }).finally(() => now.mockRestore());
    channel.port1.close();
    expect(result.checked).toBe(60);
    expect(progress).toEqual([0, ...rows.map((_, i) => i + 1)]);
    expect(seenByPage).toHaveLength(1);
    expect(seenByPage[0]).toBeLessThanOrEqual(sliceMs + 1);
  });
});

describe('pruneHealth', () => {
  const health = (reusedWith: string[], extra: Partial<ItemHealth> = {}): ItemHealth => ({
    weak: false,
    score: 4,
    reusedWith,
    breaches: 0,
    missing2fa: null,
    ...extra,
  });
  const result = {
    items: { a: health(['b', 'c']), b: health(['a', 'c'], { weak: true }), c: health(['a', 'b']) },
    counts: { weak: 1, reused: 3, breached: 0, missing2fa: 0 },
    checked: 3,
    breachChecked: true,
    breachError: false,
    rows: {
      a: { id: 'a', folderId: 'f', value: { type: 'login', title: 'A', fields: {} }, place: 'P' },
    },
  };

  it('returns the same result when every item still exists', () => {
    expect(pruneHealth(result, new Set(['a', 'b', 'c', 'd']))).toBe(result);
  });

  it('drops a deleted item from the items, rows and reuse lists, and counts again', () => {
    const pruned = pruneHealth(result, new Set(['b', 'c']));
    expect(Object.keys(pruned.items)).toEqual(['b', 'c']);
    expect(pruned.items.b!.reusedWith).toEqual(['c']);
    expect(pruned.rows).toEqual({});
    expect(pruned.checked).toBe(2);
    expect(pruned.counts).toEqual({ weak: 1, reused: 2, breached: 0, missing2fa: 0 });
    expect(pruneHealth(pruned, new Set(['c'])).counts.reused).toBe(0);
  });
});

describe('healthBadges', () => {
  it.each([
    [undefined, []],
    [{ weak: false, score: 4, reusedWith: [], breaches: 0, missing2fa: null }, []],
    [
      {
        weak: true,
        score: 1,
        reusedWith: ['x'],
        breaches: 3,
        missing2fa: { name: 'S', doc: null },
      },
      ['Breached', 'Reused', 'Weak', 'No 2FA'],
    ],
    [{ weak: true, score: 1, reusedWith: [], breaches: null, missing2fa: null }, ['Weak']],
  ])('%j has %j', (health, badges) => {
    expect(healthBadges(health)).toEqual(badges);
  });
});

describe('strength', () => {
  it.each([
    ['password', 0],
    ['correct horse battery staple', 4],
  ])('scores %j as %i', (password, score) => {
    expect(strength(password).score).toBe(score);
  });

  it('estimates only the first 256 characters', () => {
    const result = strength(`${'ab'.repeat(128)}Zq9!`);
    expect(result.password).toBe('ab'.repeat(128));
  });
});
