import { afterEach, describe, expect, it, vi } from 'vitest';

describe('the import worker entry', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('answers each message with the result or only a code', async () => {
    const posted: unknown[] = [];
    const scope: {
      onmessage?: (event: { data: unknown }) => void;
      postMessage: (m: unknown) => void;
    } = {
      postMessage: (message) => posted.push(message),
    };
    vi.stubGlobal('self', scope);
    await import('./importWorker');
    const text = (value: string) => new TextEncoder().encode(value);
    scope.onmessage!({ data: { name: 'a.csv', bytes: text('url,username\na.example,ann') } });
    scope.onmessage!({ data: { name: 'a.csv', bytes: text('url\n"open') } });
    scope.onmessage!({ data: null });
    await vi.waitFor(() => expect(posted).toHaveLength(3));
    expect(posted).toContainEqual(
      expect.objectContaining({
        ok: true,
        result: expect.objectContaining({ format: 'csv:generic' }),
      }),
    );
    expect(posted).toContainEqual({ ok: false, code: 'bad_file' });
    expect(posted).toContainEqual({ ok: false, code: 'unknown_format' });
  });
});
