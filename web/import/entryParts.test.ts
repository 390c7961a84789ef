import { describe, expect, it } from 'vitest';
import { plainBitwardenExport } from './bitwarden/bitwardenFixtures';
import { csvFixtures } from './csv/csvFixtures';
import { EntryParts } from './entryParts';
import { onePuxArchive, twoVaultExport } from './onepux/onePuxFixtures';
import type { ImportRequest, ImportedEntry } from './protocol';
import { importWorkerSession, type ImportWorkerLike } from './runImportWorker';
import { answerMessages } from './worker/answerMessages';
import { safeRunImport } from './worker/runImport';

const text = (value: string) => new TextEncoder().encode(value);

/** A worker that reads with the real readers and answers in parts of `perPart` entries. */
function readingWorker(perPart: number): ImportWorkerLike {
  const listeners: ((event: Event) => void)[] = [];
  return {
    postMessage(message) {
      const { id, ...request } = message as ImportRequest & { id: number };
      void safeRunImport(request).then((answer) => {
        for (const data of answerMessages(answer, id, perPart)) {
          const event = new MessageEvent('message', { data: structuredClone(data) });
          for (const listener of listeners) listener(event);
        }
      });
    },
    terminate() {},
    addEventListener(type, listener) {
      if (type === 'message') listeners.push(listener);
    },
  };
}

const exports: [string, ImportRequest][] = [
  ...Object.entries(csvFixtures).map(([name, csv]): [string, ImportRequest] => [
    `the ${name} CSV`,
    { name: `${name}.csv`, bytes: text(csv) },
  ]),
  ['a Bitwarden JSON', { name: 'b.json', bytes: text(JSON.stringify(plainBitwardenExport)) }],
  ['a .1pux export', { name: 'x.1pux', bytes: onePuxArchive(twoVaultExport) }],
];

describe('the entries the page keeps', () => {
  it.each(exports)('are those the reader read from %s, whatever the parts', async (_, request) => {
    const read = await safeRunImport(request);
    if (!read.ok) throw new Error(read.code);
    const { items: entries, ...noted } = read.result;
    expect(entries.length).toBeGreaterThan(0);
    for (const perPart of [1, 2, 1_000]) {
      const session = importWorkerSession({ makeWorker: () => readingWorker(perPart) });
      const answer = await session.run(request);
      session.close();
      if (!answer.ok) throw new Error(answer.code);
      const { items, ...rest } = answer.result;
      expect(rest).toEqual(noted);
      expect(items.length).toBe(entries.length);
      expect([...items]).toStrictEqual(entries);
      // Saved as JSON: the same text, byte for byte.
      expect([...items].map((entry) => JSON.stringify(entry.value))).toEqual(
        entries.map((entry) => JSON.stringify(entry.value)),
      );
    }
  });

  it('reads each entry at its place, in any order, from texts and arrays alike', () => {
    const entry = (n: number): ImportedEntry => ({
      path: n % 2 ? ['Work'] : [],
      value: { v: 2, type: 'note', title: `Note ${n}`, fields: {} } as never,
    });
    const all = Array.from({ length: 7 }, (_, n) => entry(n));
    const parts = new EntryParts();
    parts.add(JSON.stringify(all.slice(0, 3)), 3);
    parts.add([]);
    parts.add(JSON.stringify(all.slice(3, 4)), 1);
    parts.add(all.slice(4));
    expect(parts.length).toBe(7);
    expect([...parts]).toEqual(all);
    for (const place of [6, 0, 3, 2, 4, 1, 5]) expect(parts.at(place)).toEqual(all[place]);
    for (const outside of [-1, 7, 1.5, NaN]) expect(parts.at(outside)).toBeUndefined();
    expect([...new EntryParts()]).toEqual([]);
  });
});
