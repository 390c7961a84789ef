import { createHash } from 'node:crypto';
import { mkdirSync, writeFileSync } from 'node:fs';
import fc from 'fast-check';
import { itemVersion, normaliseItem } from '../../core/items';
import { isImportErrorCode, type ImportRequest } from '../protocol';
import type { FuzzOutcome, FuzzRunner } from './fuzzRunner';

/** Time each property may run; raise IMPORT_FUZZ_MS for a longer search. */
export const fuzzBudgetMs = Number(process.env.IMPORT_FUZZ_MS ?? 3_000);

/** A fuzz test's own time-out: its budget, then room for a last slow case and a new thread. */
export const fuzzTestTimeoutMs = fuzzBudgetMs + 60_000;

export const seedFolder = new URL('./seeds/', import.meta.url);

/** Why an outcome is not a well-formed answer, or null when it is one. */
export function outcomeProblem(outcome: FuzzOutcome): string | null {
  if (outcome.kind === 'hang') return 'the case ran out of time';
  if (outcome.kind === 'crash') return `the worker crashed: ${outcome.message}`;
  const { answer } = outcome;
  if (!answer.ok) return isImportErrorCode(answer.code) ? null : `unknown code ${answer.code}`;
  const { result } = answer;
  if (typeof result.format !== 'string') return 'no format';
  for (const entry of result.items) {
    if (
      !entry.path.every((name) => typeof name === 'string' && name !== '' && name === name.trim())
    ) {
      return `bad path ${JSON.stringify(entry.path)}`;
    }
    if (entry.value.v !== itemVersion) return 'an entry that is not of the current version';
    const normalised = JSON.stringify(normaliseItem(entry.value));
    if (normalised !== JSON.stringify(entry.value))
      return `an entry that is not normalised: ${normalised}`;
  }
  const notes = [...result.skipped, ...result.warnings];
  if (!notes.every((note) => typeof note.title === 'string' && typeof note.reason === 'string')) {
    return 'a malformed note';
  }
  return null;
}

/** Keeps a failing request as a seed, so that the seed replay runs it from now on. */
export function keepSeed(request: ImportRequest): string {
  const stored = {
    ...request,
    ...(request.bytes ? { bytes: Buffer.from(request.bytes).toString('base64') } : {}),
    ...(request.keyFile ? { keyFile: Buffer.from(request.keyFile).toString('base64') } : {}),
    ...(request.files
      ? {
          files: request.files.map((file) => ({
            path: file.path,
            bytes: Buffer.from(file.bytes).toString('base64'),
          })),
        }
      : {}),
  };
  const text = JSON.stringify(stored);
  const name = `found-${createHash('sha256').update(text).digest('hex').slice(0, 12)}.json`;
  mkdirSync(seedFolder, { recursive: true });
  writeFileSync(new URL(name, seedFolder), `${text}\n`);
  return name;
}

/** A seed file's request. */
export function seedRequest(text: string): ImportRequest {
  const stored = JSON.parse(text) as Record<string, unknown>;
  const bytes = (value: unknown) => new Uint8Array(Buffer.from(String(value), 'base64'));
  return {
    ...stored,
    ...(stored.bytes !== undefined ? { bytes: bytes(stored.bytes) } : {}),
    ...(stored.keyFile !== undefined ? { keyFile: bytes(stored.keyFile) } : {}),
    ...(Array.isArray(stored.files)
      ? {
          files: (stored.files as { path: string; bytes: string }[]).map((file) => ({
            path: file.path,
            bytes: bytes(file.bytes),
          })),
        }
      : {}),
  } as ImportRequest;
}

/** Runs one request; a hang, crash or malformed answer is kept as a seed and fails. */
export async function checkRequest(runner: FuzzRunner, request: ImportRequest): Promise<void> {
  const problem = outcomeProblem(await runner.run(request));
  if (problem) throw new Error(`${problem} (kept as seeds/${keepSeed(request)})`);
}

type Mutation =
  | { kind: 'flip'; at: number; bit: number }
  | { kind: 'truncate'; at: number }
  | { kind: 'insert'; at: number; bytes: Uint8Array }
  | { kind: 'remove'; at: number; length: number };

function mutate(base: Uint8Array, mutations: Mutation[]): Uint8Array {
  let bytes = base;
  for (const mutation of mutations) {
    const at = bytes.length === 0 ? 0 : mutation.at % (bytes.length + 1);
    if (mutation.kind === 'flip') {
      if (bytes.length === 0) continue;
      bytes = bytes.slice();
      bytes[at % bytes.length]! ^= 1 << mutation.bit;
    } else if (mutation.kind === 'truncate') {
      bytes = bytes.slice(0, at);
    } else if (mutation.kind === 'insert') {
      bytes = new Uint8Array([...bytes.subarray(0, at), ...mutation.bytes, ...bytes.subarray(at)]);
    } else {
      bytes = new Uint8Array([...bytes.subarray(0, at), ...bytes.subarray(at + mutation.length)]);
    }
  }
  return bytes;
}

/** The fixture's bytes with a few bit flips, truncations, insertions and removals. */
export function mutatedBytes(base: Uint8Array): fc.Arbitrary<Uint8Array> {
  const at = fc.nat({ max: Math.max(0, base.length) });
  const mutation: fc.Arbitrary<Mutation> = fc.oneof(
    {
      weight: 4,
      arbitrary: fc.record({
        kind: fc.constant('flip' as const),
        at,
        bit: fc.integer({ min: 0, max: 7 }),
      }),
    },
    { weight: 1, arbitrary: fc.record({ kind: fc.constant('truncate' as const), at }) },
    {
      weight: 2,
      arbitrary: fc.record({
        kind: fc.constant('insert' as const),
        at,
        bytes: fc.uint8Array({ minLength: 1, maxLength: 16 }),
      }),
    },
    {
      weight: 2,
      arbitrary: fc.record({
        kind: fc.constant('remove' as const),
        at,
        length: fc.integer({ min: 1, max: 16 }),
      }),
    },
  );
  return fc
    .array(mutation, { minLength: 1, maxLength: 4 })
    .map((mutations) => mutate(base, mutations));
}

/**
 * Checks a property in rounds of 25 cases until the time budget is spent: always at least one
 * round, however busy the machine, and a fresh seed each round.
 */
export async function assertFor<T>(property: fc.IAsyncPropertyWithHooks<T> | fc.IAsyncProperty<T>) {
  const deadline = Date.now() + fuzzBudgetMs;
  do await fc.assert(property, { numRuns: 25, endOnFailure: true });
  while (Date.now() < deadline);
}

/** A real export to mutate, with whatever else its request needs (password, key). */
export interface FuzzFixture {
  label: string;
  request: ImportRequest & { bytes: Uint8Array };
}

/** Mutated copies of a fixture always get a well-formed answer. */
export async function fuzzFixture(runner: FuzzRunner, { request }: FuzzFixture): Promise<void> {
  await runner.warmUp();
  await assertFor(
    fc.asyncProperty(mutatedBytes(request.bytes), (bytes) =>
      checkRequest(runner, { ...request, bytes }),
    ),
  );
}

/** Arbitrary bytes, alone or behind one of these leading byte strings, under this file name. */
export async function fuzzName(
  runner: FuzzRunner,
  name: string,
  { prefixes = [new Uint8Array()], password }: { prefixes?: Uint8Array[]; password?: string } = {},
): Promise<void> {
  const bytes = fc
    .tuple(fc.constantFrom(...prefixes), fc.uint8Array({ maxLength: 512 }))
    .map(([prefix, rest]) => new Uint8Array([...prefix, ...rest]));
  await runner.warmUp();
  await assertFor(
    fc.asyncProperty(bytes, fc.boolean(), (data, withPassword) =>
      checkRequest(runner, {
        name,
        bytes: data,
        ...(withPassword && password ? { password } : {}),
      }),
    ),
  );
}
