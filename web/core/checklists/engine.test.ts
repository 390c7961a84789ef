import { describe, expect, it } from 'vitest';
import {
  checklistCatalogue,
  checklistParts,
  checklistRowKey,
  checklistSectionTitle,
  checklistSections,
} from './catalogue';
import { cleanRow, emptyChecklistState, makeChecklistEngine, reviewInterval } from './engine';

const engine = makeChecklistEngine(checklistSections);
const link = (n: number, extra: Record<string, unknown> = {}) => ({
  folderId: 'f',
  itemId: `i${n}`,
  title: `Item ${n}`,
  ...extra,
});

describe('catalogue', () => {
  it('has 15 sections in five parts with 155 ticks, ids unique per section', () => {
    expect(checklistSections.map((section) => section.no)).toEqual(
      Array.from({ length: 15 }, (_, at) => at + 1),
    );
    expect(checklistSections.flatMap((section) => section.ticks)).toHaveLength(155);
    expect(new Set(checklistSections.map((section) => section.part))).toEqual(
      new Set(checklistParts.map((part) => part.letter)),
    );
    for (const section of checklistSections)
      expect(new Set(section.ticks.map((tick) => tick.id)).size).toBe(section.ticks.length);
  });

  it('names the home country in section 12', () => {
    expect(checklistCatalogue('Lesotho')[11]!.line).toBe(
      'Anything you hold, or people you know, outside Lesotho.',
    );
  });

  it('builds row keys and display titles', () => {
    expect(checklistRowKey(1, 'passport')).toBe('1.passport');
    expect(checklistSectionTitle(checklistSections[0]!)).toBe('1. Personal information');
    expect(checklistSectionTitle({ no: 7, title: 'trip' })).toBe('7. Trip');
  });
});

describe('cleanRow', () => {
  it.each([
    ['not an object', 'x', undefined],
    ['an array', [], undefined],
    ['nothing set', { done: false, links: [], note: '' }, undefined],
    ['done and na', { done: true, na: true }, { done: true }],
    ['na only', { na: true }, { na: true }],
    ['truthy but not true', { done: 1, na: 'yes' }, undefined],
    [
      'a link without itemId',
      { links: [{ folderId: 'f', title: 'x' }, link(1)] },
      { links: [link(1)] },
    ],
    [
      'a link title of 300',
      { links: [link(1, { title: 'x'.repeat(300) })] },
      { links: [link(1, { title: 'x'.repeat(200) })] },
    ],
    ['a note of 3,000', { note: 'n'.repeat(3000) }, { note: 'n'.repeat(2000) }],
  ])('%s', (_, input, expected) => {
    expect(cleanRow(input)).toEqual(expected);
  });

  it('keeps the first 20 of 25 links', () => {
    const links = Array.from({ length: 25 }, (_, n) => link(n));
    expect(cleanRow({ links })?.links).toEqual(links.slice(0, 20));
  });
});

describe('parseState', () => {
  it.each([undefined, null, '', 'not json', '[1]', '"text"', 42, [{}]])(
    'reads %j as the empty state',
    (input) => {
      expect(engine.parseState(input)).toEqual(emptyChecklistState());
    },
  );

  it('keeps known rows, sections and dates, cleaned and clipped', () => {
    const state = engine.parseState(
      JSON.stringify({
        v: 7,
        rows: {
          '1.passport': { done: true, na: true },
          '1.nothing': { done: true },
          '99.passport': { done: true },
          '2.blood': { note: '' },
        },
        notes: { '3': 'n'.repeat(9000), '16': 'gone', x: 'bad', '4': '' },
        reviewed: { '1': '2025-01-01T00:00:00.000Z', '2': 'not a date', '99': '2025-01-01' },
      }),
    );
    expect(state).toEqual({
      v: 1,
      rows: { '1.passport': { done: true } },
      notes: { '3': 'n'.repeat(8000) },
      reviewed: { '1': '2025-01-01T00:00:00.000Z' },
    });
  });

  it('takes an object as well as text', () => {
    expect(engine.parseState({ rows: { '1.passport': { na: true } } }).rows).toEqual({
      '1.passport': { na: true },
    });
  });
});

describe('engine operations', () => {
  const empty = emptyChecklistState();

  it('never changes the state it is given', () => {
    const frozen = Object.freeze({ ...empty, rows: Object.freeze({}) });
    const next = engine.setDone(frozen as typeof empty, 1, 'passport', true);
    expect(frozen.rows).toEqual({});
    expect(next.rows).toEqual({ '1.passport': { done: true } });
  });

  it('stores no row after a tick and an untick', () => {
    const ticked = engine.setDone(empty, 1, 'passport', true);
    expect(engine.setDone(ticked, 1, 'passport', false)).toEqual(empty);
  });

  it('makes done and not applicable exclusive', () => {
    let state = engine.setDone(empty, 1, 'passport', true);
    state = engine.setNa(state, 1, 'passport', true);
    expect(state.rows['1.passport']).toEqual({ na: true });
    state = engine.setDone(state, 1, 'passport', true);
    expect(state.rows['1.passport']).toEqual({ done: true });
  });

  it('adds a link once, removes it, and keeps 20', () => {
    let state = engine.addLink(empty, 1, 'passport', link(1));
    state = engine.addLink(state, 1, 'passport', link(1, { title: 'again' }));
    expect(state.rows['1.passport']).toEqual({ links: [link(1)] });
    expect(engine.removeLink(state, 1, 'passport', 'i1')).toEqual(empty);
    for (let n = 2; n <= 25; n += 1) state = engine.addLink(state, 1, 'passport', link(n));
    expect(state.rows['1.passport']!.links).toHaveLength(20);
  });

  it('clips notes and drops empty ones', () => {
    let state = engine.setRowNote(empty, 1, 'passport', 'r'.repeat(3000));
    expect(state.rows['1.passport']!.note).toHaveLength(2000);
    state = engine.setRowNote(state, 1, 'passport', '');
    state = engine.setSectionNote(state, 3, 's'.repeat(9000));
    expect(state.notes['3']).toHaveLength(8000);
    expect(engine.setSectionNote(state, 3, '')).toEqual(empty);
  });

  it.each([
    ['setDone', () => engine.setDone(empty, 1, 'nope', true), 'unknown checklist row 1.nope'],
    ['setNa', () => engine.setNa(empty, 16, 'passport', true), 'unknown checklist row 16.passport'],
    ['setSectionNote', () => engine.setSectionNote(empty, 16, 'x'), 'unknown checklist section 16'],
    ['markReviewed', () => engine.markReviewed(empty, 0), 'unknown checklist section 0'],
  ])('%s refuses what the checklist does not have', (_, run, message) => {
    expect(run).toThrow(message);
  });

  it('counts progress without the rows marked not applicable', () => {
    const section4 = checklistSections[3]!;
    let state = empty;
    for (const tick of section4.ticks) state = engine.setNa(state, 4, tick.id, true);
    expect(engine.progress(state, 4)).toEqual({ done: 0, total: 0 });
    state = engine.setDone(state, 1, 'passport', true);
    state = engine.setNa(state, 1, 'licence', true);
    expect(engine.progress(state, 1)).toEqual({ done: 1, total: 19 });
    expect(engine.progress(state)).toEqual({ done: 1, total: 155 - 6 - 1 });
  });

  it('is due for review with no review, and once a year has passed', () => {
    const at = new Date('2025-03-01T12:00:00.000Z');
    const state = engine.markReviewed(empty, 2, at);
    expect(state.reviewed['2']).toBe('2025-03-01T12:00:00.000Z');
    expect(engine.reviewDue(empty, 2, at)).toBe(true);
    expect(engine.reviewDue(state, 2, new Date(at.getTime() + reviewInterval))).toBe(false);
    expect(engine.reviewDue(state, 2, new Date(at.getTime() + reviewInterval + 1))).toBe(true);
  });
});
