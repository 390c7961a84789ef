// The whole vault beyond the password lists: the tree, typed items with their
// fields, reminders and attachments.
import { ApiError } from '../../../web/core/api';
import {
  blankItem,
  isCurrentItem,
  isNewerItem,
  itemExpiry,
  itemTemplate,
  itemUris,
  normaliseItem,
  setItemPassword,
  type CustomField,
  type ItemValue,
} from '../../../web/core/items';
import {
  attachFile,
  downloadFile,
  getReminder,
  moveItemWithFiles,
  removeAttachment,
  setReminder,
  type Reminder,
} from '../../../web/core/operations';
import { SHARED_UNIT } from '../../../web/core/vault';
import type { OpenContext } from '../session';
import type { DocumentCommands, DocumentsContext } from '../types';
import { byLocale, readableItem, text } from '../vault/findItem';
import { PASSWORDS } from '../vault/lists';
import { clipSeconds } from '../vault/vaultHandlers';
import { decodeBase64, encodeBase64 } from './base64';
import {
  fileOf,
  folderOf,
  openerOf,
  opsFolder,
  readableList,
  savedItem,
  synced,
  writable,
} from './files';

const UNTITLED = '(untitled)';
const subFields = ['username', 'number', 'name', 'person'];

const customOf = (value: ItemValue): CustomField[] => (isCurrentItem(value) ? value.custom : []);

/** Field values as texts: missing and empty values become empty texts. */
function textFields(fields: unknown): Record<string, string> {
  if (typeof fields !== 'object' || fields === null || Array.isArray(fields)) return {};
  return Object.fromEntries(
    Object.entries(fields).map(([key, value]) => [key, value == null ? '' : String(value)]),
  );
}

/** Custom fields as given: those with a non-blank name, hidden only when asked. */
function givenCustom(custom: unknown[]): CustomField[] {
  return custom.flatMap((entry) => {
    const { name, value, hidden } = (entry ?? {}) as Record<string, unknown>;
    const named = text(name);
    return named.trim() === ''
      ? []
      : [{ name: named, value: value == null ? '' : String(value), hidden: hidden === true }];
  });
}

/** Whether a fill-only item keeps this field from being shown or copied. */
function withheld(value: ItemValue, field: string): boolean {
  if (field === 'password') return true;
  const custom = /^custom:(\d+)$/.exec(field);
  return custom !== null && customOf(value)[Number(custom[1])]?.hidden === true;
}

export function vaultItemHandlers(context: DocumentsContext, commands: DocumentCommands) {
  const opened = openerOf(context);

  /** A readable item in a readable, writable list with a key, brought up to date first. */
  async function itemInList(open: OpenContext, id: unknown) {
    await synced(open);
    const { item } = readableItem(open, id);
    const folder = readableList(open, item.folderId);
    writable(folder);
    return { item, folder };
  }

  return {
    async vaultTree() {
      const { client } = await opened();
      const vaults: {
        id: string;
        name: string;
        kind: string;
        role: string | null;
        closed: boolean;
      }[] = client.vaults
        .filter((vault) => !vault.error && vault.name !== PASSWORDS)
        .map((vault) => ({
          id: vault.id,
          name: vault.name,
          kind: vault.kind,
          role: vault.role ?? null,
          closed: vault.closed === true,
        }))
        .sort((a, b) => byLocale(a.name, b.name));
      const readable = client.folders.filter((folder) => !folder.error);
      if (readable.some((folder) => folder.vaultId === null))
        vaults.push({
          id: SHARED_UNIT,
          name: 'Shared with me',
          kind: 'shared',
          role: null,
          closed: false,
        });
      const listed = new Set(vaults.map((vault) => vault.id));
      const folders = readable
        .filter((folder) => listed.has(folder.vaultId ?? SHARED_UNIT))
        .map((folder) => ({
          id: folder.id,
          vaultId: folder.vaultId ?? SHARED_UNIT,
          name: folder.name,
          kind: folder.kind ?? 'list',
          parentId: folder.parentId ?? null,
          canEdit: folder.access === 'write',
        }))
        .sort((a, b) => byLocale(a.name, b.name));
      const inFolders = new Set(folders.map((folder) => folder.id));
      const items = client
        .items()
        .filter(
          (item) =>
            !item.error &&
            inFolders.has(item.folderId) &&
            item.value.type !== 'login' &&
            item.value.type !== 'document',
        )
        .map((item) => ({
          id: item.id,
          folderId: item.folderId,
          type: item.value.type,
          title: item.value.title || UNTITLED,
          sub: subFields.map((key) => item.value.fields[key] ?? '').find((v) => v !== '') ?? '',
        }))
        .sort((a, b) => byLocale(a.title, b.title));
      return { vaults, folders, items, online: client.online };
    },

    async vaultItem({ id }: Record<string, unknown>) {
      const open = await opened();
      const { item, folder, fillOnly } = readableItem(open, id);
      const { value } = item;
      const template = itemTemplate(value.type);
      const shown = (key: string, stored: string) => (fillOnly && key === 'password' ? '' : stored);
      const keys = new Set(template.fields.map((field) => field.key));
      const fields = [
        ...template.fields.map((field) => ({
          key: field.key,
          label: field.label,
          kind: field.kind,
          value: shown(field.key, value.fields[field.key] ?? ''),
        })),
        ...Object.entries(value.fields)
          .filter(([key]) => !keys.has(key))
          .map(([key, stored]) => ({ key, label: key, kind: 'text', value: shown(key, stored) })),
      ];
      const newer = isNewerItem(value);
      return {
        id: item.id,
        folderId: item.folderId,
        type: value.type,
        typeLabel: template.label,
        title: value.title,
        fields,
        custom: customOf(value).map((entry) => ({
          ...entry,
          value: fillOnly && entry.hidden ? '' : entry.value,
        })),
        uris: itemUris(value),
        totp: isCurrentItem(value) && !!value.totp,
        attachments: value.attachments,
        expiry: itemExpiry(value) ?? null,
        newer,
        canEdit: folder?.access === 'write' && !newer,
      };
    },

    async vaultSave(message: Record<string, unknown>) {
      const title = text(message.title).trim();
      if (title === '') throw new ApiError(400, 'bad_request');
      const fields = textFields(message.fields);
      const custom = Array.isArray(message.custom) ? givenCustom(message.custom) : undefined;
      const open = await opened();
      if (message.id !== undefined) {
        const { item, folder } = readableItem(open, message.id);
        if (folder?.access !== 'write' || isNewerItem(item.value))
          throw new ApiError(403, 'read_only');
        let value = item.value;
        if (value.type === 'login' && Object.hasOwn(fields, 'password'))
          value = setItemPassword(value, fields.password!, new Date(context.now()));
        const next = {
          ...value,
          title,
          fields: { ...value.fields, ...fields },
          ...(custom !== undefined ? { custom } : {}),
        };
        return open.client.save({ id: item.id, folderId: item.folderId, value: next });
      }
      const folder = readableList(open, message.folderId);
      writable(folder);
      const blank = blankItem(text(message.kind, 'note') || 'note');
      const value = normaliseItem({
        ...blank,
        v: 2,
        title,
        fields: { ...blank.fields, ...fields },
        ...(custom !== undefined ? { custom } : {}),
      });
      return open.client.save({ folderId: folder.id, value });
    },

    async reminderGet({ id }: Record<string, unknown>) {
      const open = await opened();
      const { item } = readableItem(open, id);
      return (await getReminder(open.http, item.id)) ?? null;
    },

    async reminderSet({ id, reminder }: Record<string, unknown>) {
      const open = await opened();
      await synced(open);
      const { item, folder } = readableItem(open, id);
      if (folder?.access !== 'write') throw new ApiError(403, 'read_only');
      await setReminder(open.http, item.id, (reminder ?? undefined) as Reminder | undefined);
      return { ok: true };
    },

    async vaultMove({ id, folderId }: Record<string, unknown>) {
      const open = await opened();
      const { item, folder: from } = await itemInList(open, id);
      const to = readableList(open, folderId);
      writable(to);
      if (to.id === from.id) return { id: item.id };
      const moved = await moveItemWithFiles(
        open.http,
        opsFolder(from),
        savedItem(item),
        opsFolder(to),
      );
      await synced(open);
      return { id: moved.id };
    },

    async vaultCopy({ id, field }: Record<string, unknown>) {
      const open = await opened();
      const { item, fillOnly } = readableItem(open, id);
      const { value } = item;
      const name = text(field);
      const custom = /^custom:(\d+)$/.exec(name);
      const allowed =
        name === 'totp'
          ? isCurrentItem(value) && !!value.totp
          : custom
            ? customOf(value)[Number(custom[1])] !== undefined
            : typeof field === 'string' &&
              typeof value.fields[name] === 'string' &&
              Object.hasOwn(value.fields, name);
      if (!allowed || (fillOnly && withheld(value, name))) throw new ApiError(403, 'not_allowed');
      const seconds = clipSeconds(open);
      const at = context.now();
      await context.clipboard.copy(context.valueOf(value, name, at), seconds * 1000);
      await context.audit(open, 'item.copy', item.id, name);
      return { clearsIn: seconds };
    },

    async vaultAttach({ id, name, mime, data }: Record<string, unknown>) {
      const bytes = decodeBase64(data);
      const open = await opened();
      const { item, folder } = await itemInList(open, id);
      await attachFile(open.http, opsFolder(folder), savedItem(item), {
        name: text(name),
        type: text(mime),
        data: bytes,
      });
      await synced(open);
      return { id: item.id };
    },

    async vaultDetach({ id, fileId }: Record<string, unknown>) {
      const open = await opened();
      const { item, folder } = await itemInList(open, id);
      if (!item.value.attachments.some((entry) => entry.fileId === fileId))
        throw new ApiError(404, 'not_found');
      await removeAttachment(open.http, opsFolder(folder), savedItem(item), fileId as string);
      await synced(open);
      return { id: item.id };
    },

    async vaultFile({ id, fileId }: Record<string, unknown>) {
      const open = await opened();
      const { item } = readableItem(open, id);
      const file = fileOf(item, fileId);
      const folder = folderOf(open, item.folderId);
      if (!folder || folder.error) throw new ApiError(404, 'not_found');
      const bytes = await downloadFile(open.http, opsFolder(folder), file.fileId);
      return { name: file.name, type: file.type, size: bytes.length, data: encodeBase64(bytes) };
    },

    async vaultFileSave({ id, fileId }: Record<string, unknown>) {
      const open = await opened();
      const { item } = readableItem(open, id);
      const file = fileOf(item, fileId);
      const folder = folderOf(open, item.folderId);
      if (!folder || folder.error) throw new ApiError(404, 'not_found');
      const bytes = await downloadFile(open.http, opsFolder(folder), file.fileId);
      return { name: file.name, savedTo: await commands.save(file.name, bytes) };
    },

    async vaultFolderCreate({ name, vaultId, parentId, kind }: Record<string, unknown>) {
      const open = await opened();
      const id = await open.client.createFolder({
        name: text(name),
        ...(typeof vaultId === 'string' ? { vaultId } : {}),
        ...(typeof parentId === 'string' ? { parentId } : {}),
        kind: kind === 'folder' ? 'folder' : 'list',
      });
      return { id };
    },
  };
}
