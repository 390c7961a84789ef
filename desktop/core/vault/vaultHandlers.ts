// Browsing and changing the password lists, copying, generating and sending
// values to another device.
import { ApiError } from '../../../web/core/api';
import { sendClip } from '../../../web/core/clips';
import { listDevices, otherDevices } from '../../../web/core/devices';
import { generatePassphrase, generatePassword } from '../../../web/core/generator';
import { isCurrentItem, setItemPassword, type ItemValueV2 } from '../../../web/core/items';
import { isSharedFolder } from '../../../web/core/vault';
import { audit } from '../audit';
import type { CoreDeps } from '../context';
import { folderPaths, itemFields, itemFieldValue, itemSummary } from '../itemFields';
import { longestClearSeconds } from '../quickHandlers';
import type { OpenContext } from '../session';
import { byLocale, readableItem, text } from './findItem';
import {
  baseList,
  ensureDefaultList,
  inCodesVault,
  isReadable,
  PASSWORDS,
  targetList,
  writableLists,
} from './lists';

/** Seconds a copied value stays on the clipboard: the policy's, within the native bound. */
export function clipSeconds(open: OpenContext): number {
  const asked = Number.isInteger(open.policy.clipClearSeconds) ? open.policy.clipClearSeconds : 30;
  return Math.min(asked, longestClearSeconds);
}

const isLogin = (type: string): boolean => type === 'login';

export function vaultHandlers({ options, now, session }: CoreDeps) {
  const opened = async (): Promise<OpenContext> => {
    const open = await session.ensureOpen();
    await session.touch();
    return open;
  };

  /** Saves the value into another list and removes it from its old one; gives the new id. */
  async function moveTo(open: OpenContext, id: string, folderId: unknown): Promise<string> {
    const found = readableItem(open, id);
    if (found.fillOnly) throw new ApiError(403, 'read_only');
    const target = targetList(open, folderId);
    if (target.id === found.item.folderId) return found.item.id;
    if (found.folder?.access !== 'write') throw new ApiError(403, 'read_only');
    const moved = await open.client.save({ folderId: target.id, value: found.item.value });
    await open.client.remove(found.item.id);
    return moved;
  }

  return {
    async browse() {
      const open = await opened();
      const { client } = open;
      const folders = client.folders.filter(
        (folder) => isReadable(folder) && !inCodesVault(client, folder),
      );
      const inLists = new Set(folders.map((folder) => folder.id));
      const items = client
        .items()
        .filter((item) => !item.error && isLogin(item.value.type) && inLists.has(item.folderId));
      const marked = new Set<string>();
      const byId = new Map(folders.map((folder) => [folder.id, folder]));
      // A folder holding a login is shown with every folder above it.
      for (const item of items) {
        let at = byId.get(item.folderId);
        while (at && !marked.has(at.id)) {
          marked.add(at.id);
          at = at.parentId === null ? undefined : byId.get(at.parentId);
        }
      }
      const passwordVaults = new Set(
        client.vaults.filter((vault) => vault.name === PASSWORDS).map((vault) => vault.id),
      );
      const paths = folderPaths(client.folders);
      return {
        canDocuments: options.documents !== undefined,
        homeVaultId: client.vaults.find((vault) => vault.name === PASSWORDS)?.id ?? null,
        folders: folders
          .filter(
            (folder) =>
              marked.has(folder.id) ||
              (folder.vaultId !== null && passwordVaults.has(folder.vaultId)),
          )
          .map((folder) => ({
            id: folder.id,
            vaultId: folder.vaultId ?? null,
            name: folder.name,
            kind: folder.kind ?? 'list',
            parentId: folder.parentId ?? null,
            path: paths.get(folder.id) ?? folder.name,
            shared: isSharedFolder(client, folder.id),
            canEdit: folder.access === 'write',
          })),
        items: items
          .map((item) => itemSummary(item, paths))
          .sort((a, b) => byLocale(a.title, b.title)),
        online: client.online,
      };
    },

    async folders() {
      const open = await opened();
      await ensureDefaultList(open);
      return writableLists(open.client);
    },

    async folderCreate({ name, parentId, vaultId }: Record<string, unknown>) {
      const open = await opened();
      await ensureDefaultList(open);
      const parent = typeof parentId === 'string' ? parentId : undefined;
      let vault = typeof vaultId === 'string' ? vaultId : undefined;
      if (parent === undefined && vault === undefined)
        vault = baseList(open.client, PASSWORDS)?.vaultId ?? undefined;
      const id = await open.client.createFolder({
        name: text(name),
        ...(vault !== undefined ? { vaultId: vault } : {}),
        ...(parent !== undefined ? { parentId: parent } : {}),
      });
      return { id, folders: writableLists(open.client) };
    },

    async itemSave(message: Record<string, unknown>) {
      const title = text(message.title).trim();
      if (title === '') throw new ApiError(400, 'bad_request');
      const uri = text(message.uri).trim();
      const username = text(message.username);
      const password = text(message.password);
      const notes = text(message.notes);
      const open = await opened();
      if (message.id === undefined) {
        const folder = targetList(open, message.folderId);
        return open.client.save({
          folderId: folder.id,
          value: {
            v: 2,
            type: 'login',
            title,
            fields: { username, password, notes },
            uris: uri === '' ? [] : [{ uri, match: 'domain' }],
          },
        });
      }
      const found = readableItem(open, message.id);
      if (found.fillOnly || !isLogin(found.item.value.type)) throw new ApiError(403, 'read_only');
      const value = setItemPassword(found.item.value, password, new Date(now()));
      if (!isCurrentItem(value)) throw new ApiError(403, 'read_only');
      const [first, ...others] = value.uris;
      const saved: ItemValueV2 = {
        ...value,
        title,
        fields: { ...value.fields, username, notes },
        uris: uri === '' ? others : [{ uri, match: first?.match ?? 'domain' }, ...others],
      };
      const id = await open.client.save({
        id: found.item.id,
        folderId: found.item.folderId,
        value: saved,
      });
      const folderId = message.folderId;
      if (typeof folderId === 'string' && folderId !== '' && folderId !== found.item.folderId)
        return moveTo(open, id, folderId);
      return id;
    },

    async itemMove({ id, folderId }: Record<string, unknown>) {
      const open = await opened();
      return moveTo(open, readableItem(open, id).item.id, folderId);
    },

    async itemRemove({ id }: Record<string, unknown>) {
      const open = await opened();
      const found = readableItem(open, id);
      if (found.fillOnly) throw new ApiError(403, 'read_only');
      await open.client.remove(found.item.id);
      return { removed: found.item.id };
    },

    async copyValue({ value }: Record<string, unknown>) {
      const open = await opened();
      const seconds = clipSeconds(open);
      await options.clipboard.copy(text(value), seconds * 1000);
      return { clearsIn: seconds };
    },

    async generate({ kind, length, words, classes }: Record<string, unknown>) {
      const open = await opened();
      const { minLength, minWords, requireClasses } = open.policy;
      const policy = { minLength, minWords, requireClasses };
      const chosen = typeof classes === 'object' && classes !== null ? classes : {};
      try {
        const value =
          kind === 'passphrase'
            ? (
                await generatePassphrase(
                  { ...(words !== undefined ? { words: words as number } : {}) },
                  policy,
                )
              ).passphrase
            : (
                await generatePassword(
                  { ...chosen, ...(length !== undefined ? { length: length as number } : {}) },
                  policy,
                )
              ).password;
        return { value, policy };
      } catch (error) {
        if ((error as { code?: unknown })?.code === 'BAD_OPTIONS')
          throw new ApiError(400, 'bad_request');
        throw error;
      }
    },

    async targets() {
      const open = await opened();
      open.devices = await session.signOutOn401(listDevices(open.http, { vmk: open.keys.vmk }));
      return otherDevices(open.devices, open.self.deviceId).map((device) => ({
        id: device.id,
        name: device.name || 'Unnamed device',
        platform: device.platform,
      }));
    },

    async send({ id, field, to }: Record<string, unknown>) {
      const open = await opened();
      const found = readableItem(open, id);
      const allowed = itemFields(found.item.value, { fillOnly: found.fillOnly });
      if (typeof field !== 'string' || !allowed.some((entry) => entry.field === field))
        throw new ApiError(403, 'not_allowed');
      open.devices ??= await session.signOutOn401(listDevices(open.http, { vmk: open.keys.vmk }));
      const target = otherDevices(open.devices, open.self.deviceId).find(
        (device) => device.id === to,
      );
      if (!target) throw new ApiError(404, 'no_device');
      const at = now();
      await session.signOutOn401(
        sendClip(open.http, {
          sender: open.self,
          target,
          itemId: found.item.id,
          field,
          value: itemFieldValue(found.item.value, field, at),
          now: at,
        }),
      );
      await audit(open, 'item.send', found.item.id, field, at);
      return { sent: true, to: target.name || 'Unnamed device' };
    },
  };
}
