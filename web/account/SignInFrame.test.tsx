// @vitest-environment happy-dom
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Brand } from '../pageKit/useBrand';
import { mount, unmountAll } from '../ui/testing';
import { organisationSignupUrl } from './organisationSignup';
import { SignInFrame } from './SignInFrame';

const shown = vi.hoisted(() => ({ brand: null as Brand | null }));
vi.mock('../pageKit/useBrand', () => ({ useBrand: () => shown.brand }));

type Scope = { requestIdleCallback?: unknown };

beforeEach(() => vi.useFakeTimers());
afterEach(async () => {
  await unmountAll();
  vi.useRealTimers();
  vi.restoreAllMocks();
  shown.brand = null;
  delete (globalThis as unknown as Scope).requestIdleCallback;
});

const elapse = (ms: number) =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });

describe('the background scene', () => {
  it('starts 200 ms after the frame shows where the browser has no idle callback', async () => {
    const handle = { degraded: false, setGround: vi.fn(), dispose: vi.fn() };
    const start = vi.fn(() => handle);
    const loadScene = vi.fn(async () => start);
    const page = await mount(<SignInFrame loadScene={loadScene}>card</SignInFrame>);
    await elapse(199);
    expect(loadScene).not.toHaveBeenCalled();
    await elapse(1);
    expect(start).toHaveBeenCalledWith(page.querySelector('canvas'), {
      lite: 'auto',
      ground: '#1d2023',
      fit: 'element',
    });
    await unmountAll();
    expect(handle.dispose).toHaveBeenCalledTimes(1);
  });

  it('starts when idle, waiting at most 1,500 ms, where idle callbacks exist', async () => {
    const idle = vi.fn((callback: () => void, options: { timeout: number }) =>
      setTimeout(callback, options.timeout),
    );
    (globalThis as unknown as Scope).requestIdleCallback = idle;
    const loadScene = vi.fn(async () => () => ({ degraded: false, setGround() {}, dispose() {} }));
    await mount(<SignInFrame loadScene={loadScene}>card</SignInFrame>);
    expect(idle).toHaveBeenCalledWith(expect.any(Function), { timeout: 1500 });
    await elapse(1500);
    expect(loadScene).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['loading', () => Promise.reject(new Error('no module'))],
    [
      'starting',
      async () => () => {
        throw new Error('no WebGL');
      },
    ],
  ])('falls back to a plain block with a warning when %s fails', async (_, loadScene) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const page = await mount(
      <SignInFrame loadScene={loadScene}>
        <input aria-label="typed" />
      </SignInFrame>,
    );
    const field = page.querySelector('input')!;
    field.value = 'typed before the fallback';
    await elapse(200);
    expect(page.querySelector('canvas')).toBeNull();
    expect(page.querySelector('.signin-background-plain')).not.toBeNull();
    expect(warn).toHaveBeenCalledWith(
      '[tessalock] sign-in background unavailable:',
      expect.any(Error),
    );
    // The card is the same, with what was typed in it.
    expect(page.querySelector('.signin-card input')).toBe(field);
    expect(field.value).toBe('typed before the fallback');
  });

  it('takes the plain path with the module this build carries', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const page = await mount(<SignInFrame>card</SignInFrame>);
    await elapse(200);
    // The real module is a large import: give a busy machine time to load it.
    await vi.waitFor(() => expect(warn).toHaveBeenCalled(), { timeout: 20_000 });
    await elapse(0);
    expect(page.querySelector('.signin-background-plain')).not.toBeNull();
  });
});

describe('the brand', () => {
  const noScene = () => new Promise<never>(() => {});

  it('colours the page and shows the brand line with the organisation link', async () => {
    shown.brand = { colour: '#aa3300', displayName: 'Acme Vaults', label: 'acme & co' };
    const page = await mount(<SignInFrame loadScene={noScene}>card</SignInFrame>);
    const frame = page.querySelector<HTMLElement>('.signin-frame')!;
    expect(frame.style.getPropertyValue('--brand')).toBe('#aa3300');
    const line = page.querySelector('.brand-line')!;
    expect(line.textContent).toBe('Acme VaultsCreate an organisation');
    expect(line.querySelector('a')!.getAttribute('href')).toBe(
      `${location.origin}/#/signup?r=acme%20%26%20co`,
    );
  });

  it('shows the brand line without the link when the brand has no label', async () => {
    shown.brand = { colour: 'teal', displayName: 'Acme Vaults' };
    const page = await mount(<SignInFrame loadScene={noScene}>card</SignInFrame>);
    expect(page.querySelector('.brand-line')!.textContent).toBe('Acme Vaults');
    expect(page.querySelector('.brand-line a')).toBeNull();
  });

  it('shows neither without a brand', async () => {
    const page = await mount(<SignInFrame loadScene={noScene}>card</SignInFrame>);
    expect(page.querySelector('.brand-line')).toBeNull();
    expect(page.querySelector<HTMLElement>('.signin-frame')!.getAttribute('style')).toBeNull();
  });

  it('builds the organisation address on the configured base', () => {
    expect(organisationSignupUrl('a/b', 'https://join.example/')).toBe(
      'https://join.example/#/signup?r=a%2Fb',
    );
  });
});
