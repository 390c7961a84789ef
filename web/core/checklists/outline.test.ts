import { describe, expect, it } from 'vitest';
import { builtinEngine } from './progress';
import { checklistToText, parseChecklistText, tickSlug } from './outline';
import { makeChecklistEngine } from './engine';
import type { ChecklistSection } from './types';

const shape = (sections: ChecklistSection[]) =>
  sections.map((section) => ({
    no: section.no,
    title: section.title,
    ticks: section.ticks.map((tick) => `${tick.id}:${tick.label}`),
  }));

describe('parseChecklistText', () => {
  it('reads sections, descriptions and bullets', () => {
    const text = '# A\none\ntwo\r\n# B\n> About B\n- three\n• four';
    expect(parseChecklistText(text)).toEqual([
      {
        no: 1,
        title: 'A',
        line: '',
        ticks: [
          { id: 'one', label: 'one' },
          { id: 'two', label: 'two' },
        ],
      },
      {
        no: 2,
        title: 'B',
        line: 'About B',
        ticks: [
          { id: 'three', label: 'three' },
          { id: 'four', label: 'four' },
        ],
      },
    ]);
  });

  it.each([
    ['lines before any heading', 'first\n# Next\nsecond', ['Checklist', 'Next']],
    ['empty headings and bullets', '#\n## \n-\n* \nreal', ['Checklist']],
    ['a description before any section', '> lost\n# Only\nx', ['Only']],
    ['leading # characters', '### Deep title \nx', ['Deep title']],
  ])('handles %s', (_, text, titles) => {
    expect(parseChecklistText(text).map((section) => section.title)).toEqual(titles);
  });

  it('uses the later of two descriptions', () => {
    expect(parseChecklistText('# A\n> one\n> two\nx')[0]!.line).toBe('two');
  });

  it.each([
    ['Passport', 'passport'],
    ['  Driver’s Licence (old)  ', 'driver-s-licence-old'],
    ['!!!', 'item'],
    ['—', 'item'],
    ['x'.repeat(50), 'x'.repeat(40)],
  ])('slugs %j as %j', (label, slug) => {
    expect(tickSlug(label)).toBe(slug);
  });

  it('numbers repeated labels', () => {
    expect(shape(parseChecklistText('Passport\nPassport\nPASSPORT'))[0]!.ticks).toEqual([
      'passport:Passport',
      'passport-2:Passport',
      'passport-3:PASSPORT',
    ]);
  });

  it('keeps 60 sections of 100 ticks and cuts long texts', () => {
    const ticks = Array.from({ length: 120 }, (_, n) => `t${n}`).join('\n');
    const text = Array.from({ length: 70 }, (_, n) => `# S${n}\n${ticks}`).join('\n');
    const sections = parseChecklistText(text);
    expect(sections).toHaveLength(60);
    expect(sections.every((section) => section.ticks.length === 100)).toBe(true);
    const long = parseChecklistText(
      `# ${'h'.repeat(200)}\n> ${'l'.repeat(400)}\n${'k'.repeat(300)}`,
    );
    expect(long[0]!.title).toHaveLength(120);
    expect(long[0]!.line).toHaveLength(300);
    expect(long[0]!.ticks[0]!.label).toHaveLength(200);
  });
});

describe('editing a template', () => {
  const first = parseChecklistText('# Papers\nPassport\nVisa\n# Money\nCash\n# Health\nPills');

  it('gives back the same numbers and ids through its own outline', () => {
    const template = { sections: first };
    expect(parseChecklistText(checklistToText(template), template)).toEqual(first);
  });

  it('keeps labels that read as markup through the outline', () => {
    const sections = [
      {
        no: 4,
        title: 'Odd',
        line: 'About',
        ticks: [
          { id: 'a', label: '# not a heading' },
          { id: 'b', label: '- dash' },
          { id: 'c', label: '> quote' },
        ],
      },
    ];
    expect(parseChecklistText(checklistToText({ sections }), { sections })).toEqual(sections);
  });

  it('renames and inserts sections with fresh numbers and keeps unchanged ids', () => {
    const next = parseChecklistText(
      '# Papers\nPassport\nNew one\nVisa\n# Inserted\nA\n# Cash and cards\nCash\n# Health\nPills',
      { sections: first },
    );
    expect(shape(next)).toEqual([
      { no: 1, title: 'Papers', ticks: ['passport:Passport', 'new-one:New one', 'visa:Visa'] },
      { no: 4, title: 'Inserted', ticks: ['a:A'] },
      { no: 5, title: 'Cash and cards', ticks: ['cash:Cash'] },
      { no: 3, title: 'Health', ticks: ['pills:Pills'] },
    ]);
  });

  it('keeps the stored tick of an unchanged label when a similar one is added above it', () => {
    const before = parseChecklistText('# Papers\nPassport');
    const engine = makeChecklistEngine(before);
    const state = engine.setRowNote(
      engine.setDone(engine.parseState(undefined), 1, 'passport', true),
      1,
      'passport',
      'Safe',
    );
    const after = parseChecklistText('# Papers\nPASSPORT\nPassport', { sections: before });
    expect(shape(after)[0]!.ticks).toEqual(['passport-2:PASSPORT', 'passport:Passport']);
    const reread = makeChecklistEngine(after).parseState(JSON.stringify(state));
    expect(reread.rows).toEqual({ '1.passport': { done: true, note: 'Safe' } });
  });

  it('never gives a new section the number a removed one held', () => {
    const v1 = parseChecklistText('# A\nx\n# B\ny\n# C\nz');
    const engine1 = makeChecklistEngine(v1);
    let state = engine1.setDone(engine1.parseState(undefined), 3, 'z', true);
    state = engine1.setSectionNote(state, 3, 'old note');
    const v2 = parseChecklistText('# A\nx\n# B\ny', { sections: v1 });
    const highestNo = 3;
    const v3 = parseChecklistText('# A\nx\n# B\ny\n# D\nz', { sections: v2, highestNo });
    expect(v3.map((section) => section.no)).toEqual([1, 2, 4]);
    const reread = makeChecklistEngine(v3).parseState(JSON.stringify(state));
    expect(reread).toEqual({ v: 1, rows: {}, notes: {}, reviewed: {} });
  });

  it('counts from the highest current section for a template without a record', () => {
    const sections = parseChecklistText('# A\nx\n# B\ny');
    expect(parseChecklistText('# A\nx\n# New\nz', { sections })[1]!.no).toBe(3);
  });

  it('parses the built-in catalogue outline without losing ticks', () => {
    const sections = parseChecklistText(
      checklistToText({ sections: builtinEngine.sections as ChecklistSection[] }),
    );
    expect(sections.flatMap((section) => section.ticks)).toHaveLength(155);
  });
});
