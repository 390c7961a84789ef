import { describe, expect, it } from 'vitest';
import { prefersLite, resolveOptions, TESSALOCK_BG_VERSION, TESSALOCK_DEFAULTS } from './options';

describe('scene options', () => {
  it('publishes its version and defaults', () => {
    expect(TESSALOCK_BG_VERSION).toBe('2026-09-30.1');
    expect(TESSALOCK_DEFAULTS).toEqual({
      speed: 1,
      bloom: 1,
      exposure: 0.9,
      ground: '#1d2023',
      pixelRatioCap: 2,
      lite: 'auto',
      fit: 'window',
      logo: true,
      tag: 'Kept safe. Opened together.',
    });
  });

  it.each([
    ['a tag over 44 characters is cut', 'x'.repeat(60), 'x'.repeat(44)],
    ['a tag of exactly 44 stays', 'y'.repeat(44), 'y'.repeat(44)],
    ['null uses the default', null, 'Kept safe. Opened together.'],
    ['absent uses the default', undefined, 'Kept safe. Opened together.'],
  ])('%s', (_, tag, expected) => {
    expect(resolveOptions({ tag }).tag).toBe(expected);
  });

  it('keeps given options over the defaults', () => {
    expect(resolveOptions({ lite: false, fit: 'element', bloom: 0 })).toMatchObject({
      lite: false,
      fit: 'element',
      bloom: 0,
      speed: 1,
    });
  });
});

describe('prefersLite', () => {
  const device = (coarse: boolean, cores?: number, memory?: number) => ({
    matchMedia: (query: string) => ({ matches: coarse && query === '(pointer: coarse)' }),
    navigator: { hardwareConcurrency: cores, deviceMemory: memory },
  });

  it.each([
    ['a coarse pointer', device(true, 16, 16), 1000, true],
    ['a small side under 700', device(false, 16, 16), 699, true],
    ['four cores', device(false, 4, 16), 1000, true],
    ['four gigabytes', device(false, 16, 4), 1000, true],
    ['a large machine', device(false, 8, 8), 700, false],
    ['unknown cores and memory', device(false), 1000, false],
  ])('%s', (_, scope, side, expected) => {
    expect(prefersLite(side, scope)).toBe(expected);
  });

  it('answers false when the queries fail', () => {
    const broken = {
      matchMedia: () => {
        throw new Error('no media queries');
      },
    };
    expect(prefersLite(100, broken)).toBe(false);
  });
});
