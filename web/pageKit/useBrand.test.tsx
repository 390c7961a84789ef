// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { TessalockHost } from '../core/api';

type Module = typeof import('./useBrand');

let calls: string[];
/** A fresh copy of the module (its once-per-page memory empty) behind a host bridge that answers `answer`. */
async function withHost(answer: () => Promise<Response>): Promise<Module> {
  calls = [];
  globalThis.__tessalockHost = {
    origin: 'https://vault.example.org',
    fetch: (url) => (calls.push(url), answer()),
    save: async () => undefined,
  } satisfies TessalockHost;
  vi.resetModules();
  return import('./useBrand');
}

const json = (body: unknown, status = 200) =>
  Promise.resolve(
    new Response(JSON.stringify(body), { status, headers: { 'content-type': 'application/json' } }),
  );

async function shown(module: Module, copies = 2): Promise<string[]> {
  const root = document.createElement('div');
  function Line() {
    const brand = module.useBrand();
    return <p>{brand ? `${brand.displayName} ${brand.colour} ${brand.label ?? '-'}` : 'none'}</p>;
  }
  await act(async () => {
    render(
      <>
        {Array.from({ length: copies }, (_, i) => (
          <Line key={i} />
        ))}
      </>,
      root,
    );
  });
  await act(async () => {
    await module.loadBrand();
  });
  return [...root.querySelectorAll('p')].map((p) => p.textContent ?? '');
}

beforeEach(() => {
  delete globalThis.__tessalockHost;
});
afterEach(() => {
  delete globalThis.__tessalockHost;
});

describe('useBrand', () => {
  it('asks the service origin once for every user of the page', async () => {
    const module = await withHost(() =>
      json({ brand: { colour: '#123456', displayName: 'Acme', label: 'acme' } }),
    );
    expect(await shown(module)).toEqual(['Acme #123456 acme', 'Acme #123456 acme']);
    expect(await shown(module, 1)).toEqual(['Acme #123456 acme']);
    expect(calls).toEqual(['https://vault.example.org/api/brand']);
  });

  it.each([
    ['no brand', () => json({ brand: null })],
    ['an empty answer', () => json({})],
    ['a brand of the wrong form', () => json({ brand: { colour: 5, displayName: 'A' } })],
    ['a refusal', () => json({ error: 'not_found' }, 404)],
    ['no answer', () => Promise.reject(new TypeError('offline'))],
    ['an answer that is not JSON', () => Promise.resolve(new Response('<html>', { status: 200 }))],
  ])('gives none for %s', async (_name, answer) => {
    expect(await shown(await withHost(answer))).toEqual(['none', 'none']);
  });

  it('keeps a brand without a label', async () => {
    const module = await withHost(() => json({ brand: { colour: 'teal', displayName: 'Home' } }));
    expect(await shown(module, 1)).toEqual(['Home teal -']);
  });
});
