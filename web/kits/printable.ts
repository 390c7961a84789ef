import { monthNames } from '../core/dates';

/** What the wizard keeps in memory between issuing a kit and "Finish"; never stored. */
export interface PrintablePart {
  x: number;
  holder: string;
  words: string[];
  code: string;
}

export interface PrintableKit {
  m: number;
  n: number;
  delayDays: number;
  owner: string;
  /** ISO 8601 */
  issuedAt: string;
  parts: PrintablePart[];
}

/** "5 March 2024": written by hand so that every engine prints the same. */
export function issueDate(iso: string): string {
  const date = new Date(iso);
  return `${date.getDate()} ${monthNames[date.getMonth()]} ${date.getFullYear()}`;
}

/** Where a holder enters a part; the code rides in the fragment, which never reaches the service. */
export function partLink(origin: string, code: string): string {
  return `${origin}/emergency#p=${code}`;
}

export function partFromHash(fragment: string): string | undefined {
  return /^#p=[A-Za-z0-9_-]+$/.test(fragment) ? fragment.slice(3) : undefined;
}

/** The 40 words in rows of four, numbered from 1. */
export function wordRows(words: readonly string[]): { number: number; word: string }[][] {
  const rows: { number: number; word: string }[][] = [];
  words.forEach((word, i) => {
    if (i % 4 === 0) rows.push([]);
    rows[rows.length - 1]!.push({ number: i + 1, word });
  });
  return rows;
}

/** A holder name made fit for a file name: plain letters and digits joined by "_". */
export function safeFileName(text: string): string {
  const plain = text
    .normalize('NFKD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[^A-Za-z0-9]+/g, '_')
    .replace(/^_+|_+$/g, '');
  return plain || 'unnamed';
}

export function partFileName(
  kit: Pick<PrintableKit, 'n'>,
  part: Pick<PrintablePart, 'x' | 'holder'>,
): string {
  return `Tessalock_emergency_key_part_${part.x}_of_${kit.n}_${safeFileName(part.holder)}.pdf`;
}

/** The parts' holders other than this one, for the letter. */
export function otherHolders(kit: PrintableKit, part: PrintablePart): string {
  return kit.parts
    .filter((other) => other.x !== part.x)
    .map((other) => other.holder)
    .join(', ');
}

export function waitingSentence(kit: PrintableKit): string {
  return kit.delayDays > 0
    ? `After enough parts have been entered there is a waiting period of ${kit.delayDays} days. During it ${kit.owner} is told by email and can stop the unlock if they are well.`
    : 'The vault opens as soon as enough parts have been entered.';
}

export const OPENS_NOTHING = 'This page on its own opens nothing.';

/** The letter to a holder, paragraph by paragraph, shared by the PDF and the browser pages. */
export function letterParagraphs(kit: PrintableKit, part: PrintablePart, origin: string) {
  const { owner } = kit;
  return {
    greeting: `Dear ${part.holder},`,
    asked: `${owner} has asked you to keep this page safe. It is one part of the key to their Tessalock, where they keep what their family or business partners would need if they died or could not act: accounts, documents, medical details and contacts.`,
    whatToDo: `${OPENS_NOTHING} If ${owner} dies or can no longer act, go to ${origin}/emergency (or scan the code below with a phone camera) and follow the steps. ${kit.m} of the ${kit.n} parts are needed; the other parts are with: ${otherHolders(kit, part)}. ${waitingSentence(kit)}`,
    keepSafe: `Keep this page somewhere safe and private, as you would a will. Do not photograph it or save it on a computer. If it is lost, tell ${owner} so they can issue a new kit, which makes this page useless.`,
  };
}
