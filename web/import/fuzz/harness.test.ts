import { afterAll, describe, expect, it } from 'vitest';
import { makeImportItem } from '../worker/makeImportItem';
import { FuzzRunner, type FuzzOutcome } from './fuzzRunner';
import { outcomeProblem, seedRequest } from './harness';

const ok = (items: unknown[]): FuzzOutcome => ({
  kind: 'answer',
  answer: {
    ok: true,
    result: { format: 'csv:generic', items, skipped: [], warnings: [] },
  } as never,
});

describe('outcomeProblem', () => {
  it.each([
    [{ kind: 'answer', answer: { ok: false, code: 'no_key' } } as FuzzOutcome, null],
    [ok([makeImportItem({ title: 'x', path: ['a'] })]), null],
    [{ kind: 'hang' } as FuzzOutcome, 'the case ran out of time'],
    [{ kind: 'crash', message: 'boom' } as FuzzOutcome, 'the worker crashed: boom'],
    [
      { kind: 'answer', answer: { ok: false, code: 'timeout' } } as FuzzOutcome,
      'unknown code timeout',
    ],
    [ok([{ path: [' a'], value: makeImportItem({}).value }]), 'bad path [" a"]'],
    [
      ok([{ path: [], value: { ...makeImportItem({}).value, title: ' x ' } }]),
      expect.stringMatching(/^an entry that is not normalised/),
    ],
  ])('judges %j', (outcome, problem) => expect(outcomeProblem(outcome)).toEqual(problem));
});

describe('FuzzRunner', () => {
  const runner = new FuzzRunner(1_500, new URL('./misbehavingWorker.ts', import.meta.url).href);
  afterAll(() => runner.close());

  it('reports hangs and crashes and carries on with a new thread', async () => {
    expect(await runner.run({ name: 'bad_file' })).toEqual({
      kind: 'answer',
      answer: { ok: false, code: 'bad_file' },
    });
    expect(await runner.run({ name: 'stall' })).toEqual({ kind: 'hang' });
    expect(await runner.run({ name: 'no_key' })).toMatchObject({ answer: { code: 'no_key' } });
    expect(await runner.run({ name: 'die' })).toEqual({
      kind: 'crash',
      message: 'worker exited with 3',
    });
    expect(await runner.run({ name: 'unsupported' })).toMatchObject({
      answer: { code: 'unsupported' },
    });
  });
});

describe('seedRequest', () => {
  it('reads a kept seed back into a request', () => {
    const request = seedRequest(
      '{"name":"a.gpg","bytes":"AAE=","files":[{"path":"x.gpg","bytes":"Ag=="}],"password":"pw"}',
    );
    expect(request).toEqual({
      name: 'a.gpg',
      bytes: new Uint8Array([0, 1]),
      files: [{ path: 'x.gpg', bytes: new Uint8Array([2]) }],
      password: 'pw',
    });
  });
});
