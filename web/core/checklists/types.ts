import type { OpsFolder } from '../operations/types';
import type { SavedItem } from '../operations/items';

export interface ChecklistTick {
  id: string;
  label: string;
}

/** One section of a checklist; `part` is the letter of its part (built-in catalogue only). */
export interface ChecklistSection {
  no: number;
  part?: string;
  title: string;
  line: string;
  ticks: ChecklistTick[];
}

export interface ChecklistLink {
  folderId: string;
  itemId: string;
  title: string;
}

/** A row with something set: done or not applicable (never both), links and a note. */
export interface ChecklistRow {
  done?: true;
  na?: true;
  links?: ChecklistLink[];
  note?: string;
}

/** The stored progress of one checklist. */
export interface ChecklistState {
  v: 1;
  /** Row key ("<no>.<tick id>") → row. */
  rows: Record<string, ChecklistRow>;
  /** Section number (as text) → note. */
  notes: Record<string, string>;
  /** Section number (as text) → ISO 8601 time of the last review. */
  reviewed: Record<string, string>;
}

export interface ChecklistPart {
  letter: string;
  title: string;
}

export interface ChecklistTemplate {
  id: string;
  name: string;
  sections: ChecklistSection[];
  scope?: 'mine' | 'reseller';
  builtin?: true;
  parts?: readonly ChecklistPart[];
  /** The highest section number any version of this template has used. */
  highestNo?: number;
}

/** Which checklist is used where; `folderId` null is the whole vault. */
export interface ChecklistAssignment {
  folderId: string | null;
  templateId: string;
}

/** Where a checklist's progress lives and how it is read. */
export interface ChecklistTarget {
  folderId: string | null;
  templateId: string;
  parse: (input: unknown) => ChecklistState;
}

export interface ChecklistProgress {
  state: ChecklistState;
  folder: OpsFolder | null;
  item: SavedItem | null;
}

export interface ChecklistIndex {
  /** The list "Checklists", or null when the vault has none yet. */
  folder: OpsFolder | null;
  templates: ChecklistTemplate[];
  assignments: ChecklistAssignment[];
  /** Template id → the item that stores it. */
  tplItems: Map<string, SavedItem>;
  /** The item that stores the assignments. */
  indexItem: SavedItem | null;
}
