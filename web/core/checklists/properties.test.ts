import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { checklistSections } from './catalogue';
import { cleanRow, makeChecklistEngine } from './engine';
import { maxSections, maxTicks, parseChecklistText } from './outline';
import { resellerTemplates, validateTemplate } from './templates';

// Bounded so the whole file stays within a few seconds.
const runs = { numRuns: 200 };
const engine = makeChecklistEngine(checklistSections);

const outlineLine = fc.oneof(
  fc.string(),
  fc.string().map((text) => `# ${text}`),
  fc.string().map((text) => `> ${text}`),
  fc.constantFrom('- Passport', 'Passport', '• passport', '#', '>', '-', '!!!', ''),
);
const outline = fc
  .array(outlineLine, { maxLength: 60 })
  .chain((lines) => fc.constantFrom('\n', '\r\n').map((end) => lines.join(end)));

const rowLike = fc.record(
  {
    done: fc.oneof(fc.boolean(), fc.jsonValue()),
    na: fc.oneof(fc.boolean(), fc.jsonValue()),
    links: fc.array(
      fc.record(
        {
          folderId: fc.oneof(fc.string(), fc.jsonValue()),
          itemId: fc.string(),
          title: fc.string(),
        },
        { requiredKeys: [] },
      ),
      { maxLength: 25 },
    ),
    note: fc.oneof(fc.string(), fc.jsonValue()),
  },
  { requiredKeys: [] },
);
const rowKey = fc.constantFrom(...engine.rowKeys.slice(0, 10), '99.x', '1.nope');
const stateLike = fc.record(
  {
    v: fc.jsonValue(),
    rows: fc.dictionary(rowKey, fc.oneof(rowLike, fc.jsonValue())),
    notes: fc.dictionary(fc.constantFrom('1', '2', '15', '16', 'x'), fc.jsonValue()),
    reviewed: fc.dictionary(
      fc.constantFrom('1', '3', '0'),
      fc.oneof(
        fc.date({ noInvalidDate: true }).map((d) => d.toISOString()),
        fc.jsonValue(),
      ),
    ),
  },
  { requiredKeys: [] },
);

describe('outline parser', () => {
  it('never throws, keeps the limits and gives unique ids within a section', () => {
    fc.assert(
      fc.property(outline, (text) => {
        const sections = parseChecklistText(text);
        expect(sections.length).toBeLessThanOrEqual(maxSections);
        for (const section of sections) {
          expect(section.ticks.length).toBeLessThanOrEqual(maxTicks);
          const ids = section.ticks.map((tick) => tick.id);
          expect(new Set(ids).size).toBe(ids.length);
        }
        const again = parseChecklistText(text, { sections });
        expect(again.map((s) => s.no)).toEqual(sections.map((s) => s.no));
      }),
      runs,
    );
  });

  it('never throws on any text at all, nor when editing any earlier version', () => {
    fc.assert(
      fc.property(fc.string({ unit: 'binary' }), outline, (text, earlier) => {
        const sections = parseChecklistText(earlier);
        const next = parseChecklistText(text, { sections });
        for (const section of next) {
          const ids = section.ticks.map((tick) => tick.id);
          expect(new Set(ids).size).toBe(ids.length);
        }
      }),
      runs,
    );
  });
});

describe('reading stored values', () => {
  it('parseState, validateTemplate and resellerTemplates never throw on any JSON', () => {
    fc.assert(
      fc.property(fc.jsonValue(), (value) => {
        engine.parseState(value);
        engine.parseState(JSON.stringify(value));
        validateTemplate(value);
        resellerTemplates(value);
        resellerTemplates([value]);
      }),
      runs,
    );
  });

  it('validates template-like values without throwing', () => {
    const template = fc.record({
      id: fc.oneof(fc.string(), fc.constantFrom('t1', 'ostervane')),
      name: fc.oneof(fc.string(), fc.jsonValue()),
      sections: fc.array(
        fc.record({
          no: fc.oneof(fc.integer(), fc.jsonValue()),
          title: fc.oneof(fc.string(), fc.jsonValue()),
          ticks: fc.oneof(
            fc.array(fc.record({ id: fc.string(), label: fc.oneof(fc.string(), fc.jsonValue()) })),
            fc.jsonValue(),
          ),
        }),
      ),
    });
    fc.assert(
      fc.property(template, (value) => {
        const valid = validateTemplate(value);
        if (valid) expect(validateTemplate(valid)).toEqual(valid);
      }),
      runs,
    );
  });

  it('cleaning a cleaned state or row changes nothing', () => {
    fc.assert(
      fc.property(stateLike, rowLike, (value, row) => {
        const once = engine.parseState(value);
        expect(engine.parseState(once)).toEqual(once);
        expect(engine.parseState(JSON.stringify(once))).toEqual(once);
        const cleaned = cleanRow(row);
        expect(cleanRow(cleaned)).toEqual(cleaned);
      }),
      runs,
    );
  });
});
