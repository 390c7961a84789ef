import { afterEach, describe, expect, it } from 'vitest';
import { createService, type RunningService } from '../service';

let service: RunningService | undefined;
afterEach(() => service?.close());

describe('GET /api/brand', () => {
  it.each([
    ['none by default', undefined, { brand: null }],
    [
      'the configured one',
      { colour: '#0a7d5a', displayName: 'Acme' },
      { brand: { colour: '#0a7d5a', displayName: 'Acme' } },
    ],
  ])('answers %s, before anyone signs in', async (_name, brand, answer) => {
    service = await createService({ db: ':memory:', port: 0, ...(brand ? { brand } : {}) });
    const response = await fetch(`${service.url}/api/brand`);
    expect(response.status).toBe(200);
    expect(await response.json()).toEqual(answer);
  });
});
