import fc from 'fast-check';
import { afterAll, describe, expect, it } from 'vitest';
import { fuzzBudgetMs, fuzzFixture, fuzzTestTimeoutMs } from '../fuzz/harness';
import { FuzzRunner } from '../fuzz/fuzzRunner';
import { csvFixtures } from './csvFixtures';
import { parseCsv } from './parseCsv';

const runner = new FuzzRunner();
afterAll(() => runner.close());
const timeout = fuzzTestTimeoutMs;
const encode = (text: string) => new TextEncoder().encode(text);

describe('CSV import under fuzzing', () => {
  it.each(Object.entries(csvFixtures))(
    'answers every mutation of the %s export',
    async (flavour, text) => {
      await fuzzFixture(runner, {
        label: flavour,
        request: { name: `${flavour}.csv`, bytes: encode(text) },
      });
    },
    timeout,
  );

  it(
    'reads back any cells written with any line end',
    () => {
      const cell = fc.string({
        unit: fc.constantFrom('a', 'b', ' ', ',', '"', '\r', '\n', 'é', '😀'),
        maxLength: 8,
      });
      const record = fc
        .array(cell, { minLength: 1, maxLength: 5 })
        .filter((cells) => cells.length > 1 || cells[0] !== '');
      const quote = (value: string) =>
        /[",\r\n]/.test(value) || value.startsWith('"')
          ? `"${value.replaceAll('"', '""')}"`
          : value;
      const deadline = Date.now() + fuzzBudgetMs;
      do
        fc.assert(
          fc.property(
            fc.array(record, { maxLength: 6 }),
            fc.constantFrom('\n', '\r\n', '\r'),
            fc.boolean(),
            (records, end, last) => {
              const text =
                records.map((cells) => cells.map(quote).join(',')).join(end) + (last ? end : '');
              expect(parseCsv(text)).toEqual(records);
            },
          ),
          { numRuns: 200 },
        );
      while (Date.now() < deadline);
    },
    timeout,
  );
});
