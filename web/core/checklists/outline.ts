import type { ChecklistSection, ChecklistTemplate, ChecklistTick } from './types';

export const maxSections = 60;
export const maxTicks = 100;
export const templateNameLimit = 80;
export const sectionTitleLimit = 120;
export const sectionLineLimit = 300;
export const tickLabelLimit = 200;
export const tickIdLimit = 60;
export const tickSlugLimit = 40;
/** The title of the section that ticks written before any "#" line go into. */
export const defaultSectionTitle = 'Checklist';

/** A tick id made from a label: lower case, runs of other characters as "-", at most 40. */
export function tickSlug(label: string): string {
  const slug = label
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-/, '')
    .replace(/-$/, '')
    .slice(0, tickSlugLimit);
  return slug || 'item';
}

/** The highest section number a template has ever used (its sections' when it has no record). */
export function highestSectionNo(
  template: Pick<ChecklistTemplate, 'sections' | 'highestNo'>,
): number {
  const current = template.sections.reduce((top, section) => Math.max(top, section.no), 0);
  const stored = template.highestNo;
  return typeof stored === 'number' && Number.isSafeInteger(stored)
    ? Math.max(stored, current)
    : current;
}

interface Draft {
  title: string;
  line: string;
  labels: string[];
}

function readOutline(text: string): Draft[] {
  const drafts: Draft[] = [];
  let open: Draft | undefined;
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trim();
    if (!line) continue;
    if (line.startsWith('#')) {
      const title = line.replace(/^#+/, '').trim().slice(0, sectionTitleLimit);
      if (!title) continue;
      open = { title, line: '', labels: [] };
      drafts.push(open);
    } else if (line.startsWith('>')) {
      if (open) open.line = line.slice(1).trim().slice(0, sectionLineLimit);
    } else {
      const label = line
        .replace(/^[-*•]\s*/, '')
        .trim()
        .slice(0, tickLabelLimit);
      if (!label) continue;
      if (!open) {
        open = { title: defaultSectionTitle, line: '', labels: [] };
        drafts.push(open);
      }
      open.labels.push(label);
    }
  }
  return drafts;
}

/** Ids for a section's labels: unchanged labels keep their previous ids, the rest are slugged around them. */
function tickIds(labels: string[], previous: readonly ChecklistTick[]): ChecklistTick[] {
  const ids: (string | undefined)[] = labels.map(() => undefined);
  const used = new Set<string>();
  const free = [...previous];
  labels.forEach((label, at) => {
    const match = free.findIndex((tick) => tick.label === label && !used.has(tick.id));
    if (match < 0) return;
    const [tick] = free.splice(match, 1) as [ChecklistTick];
    ids[at] = tick.id;
    used.add(tick.id);
  });
  return labels.map((label, at) => {
    let id = ids[at];
    if (id === undefined) {
      const slug = tickSlug(label);
      id = slug;
      for (let n = 2; used.has(id); n += 1) id = `${slug}-${n}`;
      used.add(id);
    }
    return { id, label };
  });
}

/**
 * Sections of an outline. With the previous version of the template, sections whose title
 * is unchanged keep their numbers and unchanged ticks their ids; other sections get numbers
 * no version of the template has used before.
 */
export function parseChecklistText(
  text: string,
  previous?: Pick<ChecklistTemplate, 'sections' | 'highestNo'> | null,
): ChecklistSection[] {
  const drafts = readOutline(typeof text === 'string' ? text : '').slice(0, maxSections);
  const before = previous?.sections ?? [];
  const unmatched = [...before];
  let next = previous ? highestSectionNo(previous) + 1 : 1;
  return drafts.map((draft) => {
    const at = unmatched.findIndex((section) => section.title === draft.title);
    const match = at >= 0 ? unmatched.splice(at, 1)[0] : undefined;
    const no = match ? match.no : next++;
    const ticks = tickIds(draft.labels.slice(0, maxTicks), match?.ticks ?? []);
    return { no, title: draft.title, line: draft.line, ticks };
  });
}

/**
 * The outline that gives back
 * the template's sections when parsed with it as previous version. A label that would read as
 * a heading, a description or a bullet is written as a bullet.
 */
export function checklistToText(template: Pick<ChecklistTemplate, 'sections'>): string {
  return template.sections
    .map((section) =>
      [
        `# ${section.title}`,
        ...(section.line ? [`> ${section.line}`] : []),
        ...section.ticks.map((tick) =>
          /^[-*•#>]/.test(tick.label) ? `- ${tick.label}` : tick.label,
        ),
      ].join('\n'),
    )
    .join('\n\n');
}
