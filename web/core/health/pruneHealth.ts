import { healthCounts } from './checkHealth';
import type { HealthBadge, HealthResult, ItemHealth } from './types';

/** The result without the items that are gone; unchanged when none is. */
export function pruneHealth<T extends HealthResult>(result: T, existing: ReadonlySet<string>): T {
  const ids = Object.keys(result.items);
  if (ids.every((id) => existing.has(id))) return result;
  const items: Record<string, ItemHealth> = {};
  for (const id of ids) {
    if (!existing.has(id)) continue;
    const health = result.items[id]!;
    items[id] = { ...health, reusedWith: health.reusedWith.filter((other) => existing.has(other)) };
  }
  const pruned: T = {
    ...result,
    items,
    counts: healthCounts(items),
    checked: Object.keys(items).length,
  };
  if (result.rows) {
    pruned.rows = Object.fromEntries(
      Object.entries(result.rows).filter(([id]) => existing.has(id)),
    );
  }
  return pruned;
}

/** The badges of an item, most urgent first. */
export function healthBadges(health: ItemHealth | null | undefined): HealthBadge[] {
  if (!health) return [];
  const badges: HealthBadge[] = [];
  if ((health.breaches ?? 0) > 0) badges.push('Breached');
  if (health.reusedWith.length > 0) badges.push('Reused');
  if (health.weak) badges.push('Weak');
  if (health.missing2fa) badges.push('No 2FA');
  return badges;
}
