import {
  builtinChecklistName,
  builtinTemplateId,
  checklistParts,
  checklistSections,
} from './catalogue';
import { isPlainObject } from './engine';
import {
  highestSectionNo,
  maxSections,
  maxTicks,
  sectionLineLimit,
  sectionTitleLimit,
  templateNameLimit,
  tickIdLimit,
  tickLabelLimit,
} from './outline';
import type { ChecklistIndex, ChecklistSection, ChecklistTemplate, ChecklistTick } from './types';

export const builtinTemplate: ChecklistTemplate = {
  id: builtinTemplateId,
  name: builtinChecklistName,
  builtin: true,
  sections: checklistSections as ChecklistSection[],
  parts: checklistParts,
};

const templateIdPattern = /^[A-Za-z0-9_-]{1,64}$/;

export const validTemplateId = (id: unknown): id is string =>
  typeof id === 'string' && templateIdPattern.test(id) && id !== builtinTemplateId;

const trimmedText = (value: unknown, limit: number): string =>
  typeof value === 'string' ? value.trim().slice(0, limit) : '';

function validTicks(value: unknown[]): ChecklistTick[] {
  const seen = new Set<string>();
  const ticks: ChecklistTick[] = [];
  for (const tick of value.slice(0, maxTicks)) {
    if (!isPlainObject(tick) || typeof tick.id !== 'string' || seen.has(tick.id)) continue;
    const label = trimmedText(tick.label, tickLabelLimit);
    if (!label) continue;
    seen.add(tick.id);
    ticks.push({ id: tick.id.slice(0, tickIdLimit), label });
  }
  return ticks;
}

function validSections(value: unknown[]): ChecklistSection[] {
  const seen = new Set<number>();
  const sections: ChecklistSection[] = [];
  for (const section of value.slice(0, maxSections)) {
    if (!isPlainObject(section) || !Number.isSafeInteger(section.no)) continue;
    const no = section.no as number;
    if (seen.has(no) || !Array.isArray(section.ticks)) continue;
    const title = trimmedText(section.title, sectionTitleLimit);
    if (!title) continue;
    seen.add(no);
    sections.push({
      no,
      title,
      line: trimmedText(section.line, sectionLineLimit),
      ticks: validTicks(section.ticks),
    });
  }
  return sections;
}

/** A stored template as it may be used, or undefined when it cannot be. */
export function validateTemplate(value: unknown): ChecklistTemplate | undefined {
  if (!isPlainObject(value) || !validTemplateId(value.id)) return undefined;
  const name = trimmedText(value.name, templateNameLimit);
  if (!name || !Array.isArray(value.sections)) return undefined;
  const sections = validSections(value.sections);
  if (sections.length === 0) return undefined;
  const template: ChecklistTemplate = {
    id: value.id,
    name,
    sections,
    scope: value.scope === 'reseller' ? 'reseller' : 'mine',
  };
  if (Number.isSafeInteger(value.highestNo))
    template.highestNo = highestSectionNo({ sections, highestNo: value.highestNo as number });
  return template;
}

const base36 = '0123456789abcdefghijklmnopqrstuvwxyz';

/** "t", the time in base 36, then six random base-36 characters. */
export function newTemplateId(now: number = Date.now()): string {
  const random = crypto.getRandomValues(new Uint8Array(6));
  return `t${now.toString(36)}${Array.from(random, (byte) => base36[byte % 36]).join('')}`;
}

/** The number a reseller section takes from its id, so it keeps it when sections move. */
export function resellerSectionNo(id: string): number {
  let h = 1;
  for (let at = 0; at < id.length; at += 1) {
    h = (Math.imul(h, 31) + id.charCodeAt(at)) % 1_000_000_007;
  }
  return (h % 1_000_000) + 1;
}

/**
 * The reseller's checklists as templates, each passed through the checks a stored template
 * gets: a checklist or section that fails them is dropped, so one bad entry never hides the rest.
 * Of two checklists with the same id, the first is kept.
 */
export function resellerTemplates(checklists: unknown): ChecklistTemplate[] {
  if (!Array.isArray(checklists)) return [];
  const templates: ChecklistTemplate[] = [];
  for (const checklist of checklists) {
    if (!isPlainObject(checklist) || typeof checklist.id !== 'string') continue;
    if (!Array.isArray(checklist.sections)) continue;
    const used = new Set<number>();
    const sections = checklist.sections.filter(isPlainObject).map((section) => {
      let no = resellerSectionNo(String(section.id));
      while (used.has(no)) no += 1;
      used.add(no);
      return { no, title: section.title, line: section.line ?? '', ticks: section.ticks };
    });
    const template = validateTemplate({
      id: `r-${checklist.id}`.slice(0, 64),
      name: checklist.title,
      scope: 'reseller',
      sections,
    });
    if (template && !templates.some((earlier) => earlier.id === template.id))
      templates.push(template);
  }
  return templates;
}

/** The built-in template for "ostervane", else the index's template with that id. */
export function findTemplate(
  index: Pick<ChecklistIndex, 'templates'> | null | undefined,
  templateId: string,
): ChecklistTemplate | undefined {
  if (templateId === builtinTemplateId) return builtinTemplate;
  return index?.templates.find((template) => template.id === templateId);
}
