import { ApiError } from '../api';
import type { Cache } from '../cache';
import { isCurrentItem, isNewerItem, normaliseItem } from '../items';
import type { UnitLocks } from '../locks';
import { enqueueOutbox } from '../sync';
import type { ClientView } from './clientView';
import { unitOfFolder } from './itemList';

export interface ClientChangesOptions {
  cache: Cache;
  view: ClientView;
  locks: UnitLocks;
  newId: () => string;
  now: () => number;
  /** Starts a synchronisation that sends the outbox. */
  syncLater: () => void;
  changed: () => void;
}

/** Saving and deleting items through the outbox: shown as pending at once, sent by the next synchronisation. */
export function createClientChanges({
  cache,
  view,
  locks,
  newId,
  now,
  syncLater,
  changed,
}: ClientChangesOptions) {
  const queued = async (): Promise<void> => {
    await view.readPending();
    changed();
    syncLater();
  };

  return {
    /** Queues a change of an item and starts a synchronisation; gives the item id. */
    async save({
      id,
      folderId,
      value,
    }: {
      id?: string;
      folderId?: string;
      value: unknown;
    }): Promise<string> {
      const itemId = id ?? newId();
      const shown = id === undefined ? undefined : view.items().find((item) => item.id === id);
      const folder = view.folderById(folderId ?? shown?.folderId);
      if (folder) locks.touch(unitOfFolder(folder));
      if (!folder) throw new ApiError(404, 'not_found');
      if (folder.access === 'read') throw new ApiError(403, 'read_only');
      const normalised = normaliseItem(value);
      if ((shown && isNewerItem(shown.value)) || isNewerItem(normalised))
        throw new ApiError(409, 'newer_item');
      const base = view.current.items.find((item) => item.id === itemId);
      await enqueueOutbox(cache, {
        op: 'put',
        itemId,
        folderId: folder.id,
        value: isCurrentItem(normalised)
          ? { ...normalised, updatedAt: new Date(now()).toISOString() }
          : normalised,
        baseVersion: base?.version ?? 0,
        ...(base && !base.error ? { baseValue: base.value } : {}),
      });
      await queued();
      return itemId;
    },
    /** Queues the deletion of an item and starts a synchronisation. */
    async remove(id: string): Promise<void> {
      const shown =
        view.items().find((item) => item.id === id) ??
        view.current.items.find((item) => item.id === id);
      if (shown) {
        view.touchFolder(shown.folderId);
        if (view.folderById(shown.folderId)?.access === 'read')
          throw new ApiError(403, 'read_only');
      }
      await enqueueOutbox(cache, { op: 'delete', itemId: id });
      await queued();
    },
  };
}
