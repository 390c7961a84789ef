import { itemFitsService } from '../../core/operations/itemSize';
import type { ImportResult } from '../protocol';

/**
 * Moves the entries the service would refuse for their size from the items to the skipped
 * ones, so that one of them cannot stop the rest of the file from coming in.
 */
export function leaveOutOversized(result: ImportResult): ImportResult {
  if (result.items.every(({ value }) => itemFitsService(value))) return result;
  const items: ImportResult['items'] = [];
  const skipped = [...result.skipped];
  for (const entry of result.items) {
    if (itemFitsService(entry.value)) items.push(entry);
    else skipped.push({ title: entry.value.title, reason: 'too_large' });
  }
  return { ...result, items, skipped };
}
