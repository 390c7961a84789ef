/** What the last health check found about one item, as far as this screen reads it. */
export interface ItemHealthView {
  weak: boolean;
  reusedWith: readonly string[];
  breaches: number | null;
  missing2fa: { name: string; doc?: string | null } | null;
}

/** The item's entry in the last health result, when the result has one of the expected shape. */
export function itemHealth(result: unknown, itemId: string): ItemHealthView | null {
  if (typeof result !== 'object' || result === null) return null;
  const items = (result as { items?: unknown }).items;
  if (typeof items !== 'object' || items === null) return null;
  const entry = (items as Record<string, unknown>)[itemId];
  if (typeof entry !== 'object' || entry === null) return null;
  const raw = entry as Partial<Record<keyof ItemHealthView, unknown>>;
  const site = raw.missing2fa as { name?: unknown; doc?: unknown } | null | undefined;
  return {
    weak: raw.weak === true,
    reusedWith: Array.isArray(raw.reusedWith) ? (raw.reusedWith as string[]) : [],
    breaches: typeof raw.breaches === 'number' ? raw.breaches : null,
    missing2fa:
      site && typeof site.name === 'string'
        ? { name: site.name, doc: typeof site.doc === 'string' ? site.doc : null }
        : null,
  };
}

export type HealthBadge = 'Breached' | 'Reused' | 'Weak' | 'No 2FA';

/** The row's badges, in their fixed order. */
export function badgesOf(health: ItemHealthView | null): HealthBadge[] {
  if (!health) return [];
  const badges: HealthBadge[] = [];
  if ((health.breaches ?? 0) > 0) badges.push('Breached');
  if (health.reusedWith.length > 0) badges.push('Reused');
  if (health.weak) badges.push('Weak');
  if (health.missing2fa) badges.push('No 2FA');
  return badges;
}

const grouped = new Intl.NumberFormat('en-ZA');

/** The plain sentences of the item view's hints; the one-time code hint has a link and is apart. */
export function hintLines(health: ItemHealthView | null): string[] {
  if (!health) return [];
  const lines: string[] = [];
  const breaches = health.breaches ?? 0;
  if (breaches > 0) {
    lines.push(
      `This password appears in ${grouped.format(breaches)} known breach${breaches === 1 ? '' : 'es'}. Change it.`,
    );
  }
  const others = health.reusedWith.length;
  if (others > 0) {
    lines.push(`The same password is used for ${others} other item${others === 1 ? '' : 's'}.`);
  }
  if (health.weak) lines.push('This password is easy to guess.');
  return lines;
}

/** The item the health screen asked this screen to show, if any. */
export function focusOf(result: unknown): string | null {
  if (typeof result !== 'object' || result === null) return null;
  const focus = (result as { focus?: unknown }).focus;
  return typeof focus === 'string' && focus !== '' ? focus : null;
}
