import { healthBadges, type HealthResult, type ItemHealth } from '../core/health';

/** The item's entry in the last health result, if the check looked at it. */
export const itemHealth = (result: HealthResult | null, itemId: string): ItemHealth | null =>
  result?.items[itemId] ?? null;

export const badgesOf = (health: ItemHealth | null) => healthBadges(health);

const grouped = new Intl.NumberFormat('en-ZA');

/** The plain sentences of the item view's hints; the one-time code hint has a link and is apart. */
export function hintLines(health: ItemHealth | null): string[] {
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
export const focusOf = (result: HealthResult | null): string | null => result?.focus || null;
