import { checklistRowKey } from './catalogue';
import type { ChecklistLink, ChecklistRow, ChecklistSection, ChecklistState } from './types';

export const maxLinks = 20;
export const linkTitleLimit = 200;
export const rowNoteLimit = 2000;
export const sectionNoteLimit = 8000;
/** A section is due for review once its last review is more than this old. */
export const reviewInterval = 365 * 24 * 60 * 60 * 1000;

export const emptyChecklistState = (): ChecklistState => ({
  v: 1,
  rows: {},
  notes: {},
  reviewed: {},
});

export const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/** The first `limit` characters of a text; anything else is empty. */
export const clipText = (value: unknown, limit = rowNoteLimit): string =>
  typeof value === 'string' ? value.slice(0, limit) : '';

const own = <T>(map: Record<string, T>, key: string): T | undefined =>
  Object.hasOwn(map, key) ? map[key] : undefined;

/** The row as it is stored, or undefined when nothing in it is set. */
export function cleanRow(value: unknown): ChecklistRow | undefined {
  if (!isPlainObject(value)) return undefined;
  const row: ChecklistRow = {};
  if (value.done === true) row.done = true;
  else if (value.na === true) row.na = true;
  if (Array.isArray(value.links)) {
    const links: ChecklistLink[] = value.links
      .filter(
        (link): link is Record<string, unknown> =>
          isPlainObject(link) &&
          typeof link.folderId === 'string' &&
          typeof link.itemId === 'string',
      )
      .slice(0, maxLinks)
      .map((link) => ({
        folderId: link.folderId as string,
        itemId: link.itemId as string,
        title: clipText(link.title, linkTitleLimit),
      }));
    if (links.length > 0) row.links = links;
  }
  const note = clipText(value.note, rowNoteLimit);
  if (note) row.note = note;
  return Object.keys(row).length > 0 ? row : undefined;
}

export interface ChecklistProgressCount {
  done: number;
  total: number;
}

export interface ChecklistEngine {
  readonly sections: readonly ChecklistSection[];
  readonly rowKeys: readonly string[];
  parseState(input: unknown): ChecklistState;
  setDone(state: ChecklistState, no: number, tickId: string, flag: boolean): ChecklistState;
  setNa(state: ChecklistState, no: number, tickId: string, flag: boolean): ChecklistState;
  addLink(state: ChecklistState, no: number, tickId: string, link: ChecklistLink): ChecklistState;
  removeLink(state: ChecklistState, no: number, tickId: string, itemId: string): ChecklistState;
  setRowNote(state: ChecklistState, no: number, tickId: string, text: string): ChecklistState;
  setSectionNote(state: ChecklistState, no: number, text: string): ChecklistState;
  markReviewed(state: ChecklistState, no: number, when?: Date): ChecklistState;
  progress(state: ChecklistState, no?: number): ChecklistProgressCount;
  reviewDue(state: ChecklistState, no: number, now?: Date): boolean;
}

function parseInput(input: unknown): Record<string, unknown> | undefined {
  let value = input;
  if (typeof input === 'string') {
    try {
      value = JSON.parse(input);
    } catch {
      return undefined;
    }
  }
  return isPlainObject(value) ? value : undefined;
}

const validDate = (value: unknown): value is string =>
  typeof value === 'string' && !Number.isNaN(Date.parse(value));

/** The pure state machine over one checklist's sections; every operation returns a new state. */
export function makeChecklistEngine(sections: readonly ChecklistSection[]): ChecklistEngine {
  const rowKeys = sections.flatMap((section) =>
    section.ticks.map((tick) => checklistRowKey(section.no, tick.id)),
  );
  const keySet = new Set(rowKeys);
  const sectionNos = new Set(sections.map((section) => String(section.no)));

  const sectionKey = (no: number): string => {
    const key = String(no);
    if (!sectionNos.has(key)) throw new Error(`unknown checklist section ${no}`);
    return key;
  };

  const changeRow = (
    state: ChecklistState,
    no: number,
    tickId: string,
    change: (row: ChecklistRow) => ChecklistRow,
  ): ChecklistState => {
    const key = checklistRowKey(no, tickId);
    if (!keySet.has(key)) throw new Error(`unknown checklist row ${key}`);
    const rows = { ...state.rows };
    const row = cleanRow(change({ ...(own(rows, key) ?? {}) }));
    if (row) rows[key] = row;
    else delete rows[key];
    return { ...state, rows };
  };

  const changeSection = (
    state: ChecklistState,
    map: 'notes' | 'reviewed',
    no: number,
    value: string,
  ): ChecklistState => {
    const key = sectionKey(no);
    const next = { ...state[map] };
    if (value) next[key] = value;
    else delete next[key];
    return { ...state, [map]: next };
  };

  const parseState = (input: unknown): ChecklistState => {
    const state = emptyChecklistState();
    const value = parseInput(input);
    if (!value) return state;
    if (isPlainObject(value.rows)) {
      for (const [key, raw] of Object.entries(value.rows)) {
        if (!keySet.has(key)) continue;
        const row = cleanRow(raw);
        if (row) state.rows[key] = row;
      }
    }
    if (isPlainObject(value.notes)) {
      for (const [key, raw] of Object.entries(value.notes)) {
        const no = Number(key);
        if (key.trim() === '' || !sectionNos.has(String(no))) continue;
        const note = clipText(raw, sectionNoteLimit);
        if (note) state.notes[String(no)] = note;
      }
    }
    if (isPlainObject(value.reviewed)) {
      for (const [key, raw] of Object.entries(value.reviewed)) {
        const no = Number(key);
        if (key.trim() === '' || !sectionNos.has(String(no)) || !validDate(raw)) continue;
        state.reviewed[String(no)] = raw;
      }
    }
    return state;
  };

  const progress = (state: ChecklistState, no?: number): ChecklistProgressCount => {
    let done = 0;
    let total = 0;
    for (const section of sections) {
      if (no !== undefined && section.no !== no) continue;
      for (const tick of section.ticks) {
        const row = own(state.rows, checklistRowKey(section.no, tick.id));
        if (row?.na) continue;
        total += 1;
        if (row?.done) done += 1;
      }
    }
    return { done, total };
  };

  return {
    sections,
    rowKeys,
    parseState,
    setDone: (state, no, tickId, flag) =>
      changeRow(state, no, tickId, ({ na: _na, done: _done, ...rest }) =>
        flag ? { ...rest, done: true } : rest,
      ),
    setNa: (state, no, tickId, flag) =>
      changeRow(state, no, tickId, ({ na: _na, done: _done, ...rest }) =>
        flag ? { ...rest, na: true } : rest,
      ),
    addLink: (state, no, tickId, link) =>
      changeRow(state, no, tickId, (row) => {
        const links = row.links ?? [];
        if (links.some((old) => old.itemId === link.itemId)) return row;
        return {
          ...row,
          links: [...links, { folderId: link.folderId, itemId: link.itemId, title: link.title }],
        };
      }),
    removeLink: (state, no, tickId, itemId) =>
      changeRow(state, no, tickId, (row) => ({
        ...row,
        links: (row.links ?? []).filter((link) => link.itemId !== itemId),
      })),
    setRowNote: (state, no, tickId, text) =>
      changeRow(state, no, tickId, (row) => ({ ...row, note: text })),
    setSectionNote: (state, no, text) =>
      changeSection(state, 'notes', no, clipText(text, sectionNoteLimit)),
    markReviewed: (state, no, when = new Date()) =>
      changeSection(state, 'reviewed', no, when.toISOString()),
    progress,
    reviewDue: (state, no, now = new Date()) => {
      const at = own(state.reviewed, String(no));
      if (at === undefined) return true;
      const time = Date.parse(at);
      return Number.isNaN(time) || now.getTime() - time > reviewInterval;
    },
  };
}
