import type { Session } from '../core/account';
import type { ServiceClient } from '../core/api';
import type { ItemValue } from '../core/items';
import {
  deleteItem,
  downloadFile,
  moveItemWithFiles,
  removeAttachment,
  saveItem,
  setReminder,
  type OpsFolder,
  type OpsVault,
  type Reminder,
  type SavedItem,
} from '../core/operations';
import { createSharedSubfolder } from '../core/sharing';
import { downloadOrFail } from '../pageKit/downloadBytes';
import { errorMessage } from '../core/errors';
import type { Attachment } from '../core/items';

/** The writes of the passwords screen; each goes straight to the service. */
export interface PasswordsOps {
  save(
    folder: OpsFolder,
    editing: { id: string; version: number } | undefined,
    value: ItemValue,
  ): Promise<SavedItem>;
  setReminder(itemId: string, reminder: Reminder | undefined): Promise<void>;
  remove(itemId: string): Promise<void>;
  /** Saves the item anew in the target, files and reminder with it, and deletes the old one. */
  move(from: OpsFolder, item: SavedItem, to: OpsFolder): Promise<SavedItem>;
  removeAttachment(folder: OpsFolder, item: SavedItem, fileId: string): Promise<SavedItem>;
  download(folder: OpsFolder, attachment: Attachment): Promise<unknown>;
  /** A sublist shared with the people of its parent; answers the sentence of a sharing failure. */
  createSublist(vault: OpsVault, parent: OpsFolder, name: string): Promise<string | null>;
}

export function serviceOps(http: ServiceClient, session: Session): PasswordsOps {
  return {
    save: (folder, editing, value) =>
      saveItem(http, folder, editing ? { ...editing, value } : { value }),
    setReminder: (itemId, reminder) => setReminder(http, itemId, reminder),
    remove: (itemId) => deleteItem(http, itemId),
    move: (from, item, to) => moveItemWithFiles(http, from, item, to),
    removeAttachment: (folder, item, fileId) => removeAttachment(http, folder, item, fileId),
    async download(folder, attachment) {
      const bytes = await downloadFile(http, folder, attachment.fileId);
      return downloadOrFail(attachment.name, attachment.type, bytes);
    },
    async createSublist(vault, parent, name) {
      const made = await createSharedSubfolder(http, session, vault, parent, name, 'list');
      return made.error === undefined ? null : errorMessage(made.error);
    },
  };
}
