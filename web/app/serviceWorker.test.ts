import { describe, expect, it, vi } from 'vitest';
import { registerShellWorker } from './serviceWorker';

describe('registerShellWorker', () => {
  it('registers the shell worker when there is no host bridge', () => {
    const register = vi.fn(() => Promise.resolve({} as ServiceWorkerRegistration));
    registerShellWorker({ navigator: { serviceWorker: { register } } });
    expect(register).toHaveBeenCalledWith('/sw.js', { scope: '/' });
  });

  it('registers nothing beside the host bridge', () => {
    const register = vi.fn(() => Promise.resolve({} as ServiceWorkerRegistration));
    registerShellWorker({ __tessalockHost: {}, navigator: { serviceWorker: { register } } });
    expect(register).not.toHaveBeenCalled();
  });

  it('does without where the browser offers no service workers', () => {
    expect(() => registerShellWorker({ navigator: {} })).not.toThrow();
  });
});
