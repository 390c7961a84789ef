// The authenticator-code lists: rows with their current codes, reading pasted
// accounts and adding them, renaming and marking favourites.
import { ApiError } from '../../../web/core/api';
import { isCurrentItem, isNewerItem } from '../../../web/core/items';
import {
  parseTotpImport,
  splitNewTotp,
  totpCode,
  totpEntries,
  totpItem,
  type TotpImport,
} from '../../../web/core/otp';
import type { DecryptedFolder } from '../../../web/core/vault';
import type { CoreDeps } from '../context';
import type { OpenContext } from '../session';
import { codesMerger, ensureCodesList } from './codesMerge';
import { readableItem, text } from './findItem';
import {
  baseList,
  CODES,
  inCodesVault,
  isFillOnly,
  isList,
  PASSWORDS,
  targetList,
  writableLists,
} from './lists';

const maxName = 200;

function parsed(value: unknown): TotpImport {
  try {
    return parseTotpImport(text(value));
  } catch {
    throw new ApiError(400, 'bad_code');
  }
}

/** Where new codes may go: the writable lists of the codes vaults, else every writable list. */
function codeFolders(open: OpenContext) {
  const lists = writableLists(open.client);
  const byId = new Map(open.client.folders.map((folder) => [folder.id, folder]));
  const inCodes = lists.filter((list) => inCodesVault(open.client, byId.get(list.id)!));
  const offered = inCodes.length > 0 ? inCodes : lists;
  const home = inCodes.length > 0 ? baseList(open.client, CODES) : baseList(open.client, PASSWORDS);
  return offered.map((list) => ({ id: list.id, name: list.name, isDefault: list.id === home?.id }));
}

export function authHandlers({ now, session }: CoreDeps) {
  const merge = codesMerger();
  const opened = async (): Promise<OpenContext> => {
    const open = await session.ensureOpen();
    await session.touch();
    await ensureCodesList(open, merge);
    return open;
  };

  /** A login holding a code, in a list the user may change; else 403 "read_only". */
  function codeItem(open: OpenContext, id: unknown) {
    let found;
    try {
      found = readableItem(open, id);
    } catch {
      throw new ApiError(403, 'read_only');
    }
    const { value } = found.item;
    if (
      found.fillOnly ||
      found.folder?.access !== 'write' ||
      value.type !== 'login' ||
      isNewerItem(value) ||
      !isCurrentItem(value) ||
      !value.totp
    )
      throw new ApiError(403, 'read_only');
    return { item: found.item, value };
  }

  return {
    async authList() {
      const open = await opened();
      const { client } = open;
      const folders = new Map(client.folders.map((folder) => [folder.id, folder]));
      const at = now();
      const rows = totpEntries(client.items())
        .filter((entry) => !isFillOnly(folders.get(entry.folderId)))
        .map((entry) => {
          let code = { code: '', remaining: 0, period: 30 };
          let valid = false;
          if (entry.valid) {
            try {
              code = totpCode(entry.value.totp!, at);
              valid = true;
            } catch {
              // Shown as a row without a code.
            }
          }
          return {
            id: entry.id,
            folderId: entry.folderId,
            name: entry.name,
            account: entry.account,
            favourite: entry.value.favourite === true,
            code: code.code,
            remaining: code.remaining,
            period: code.period,
            valid,
          };
        });
      const home = baseList(client, CODES);
      const codeLists = client.folders.filter(
        (folder) => isList(folder) && inCodesVault(client, folder),
      );
      const holding = new Set(
        client
          .items()
          .filter((item) => !item.error)
          .map((item) => item.folderId),
      );
      const holdsBelow = (folder: DecryptedFolder): boolean => {
        const ids = [folder.id];
        for (let i = 0; i < ids.length; i += 1)
          for (const child of codeLists) if (child.parentId === ids[i]) ids.push(child.id);
        return ids.some((id) => holding.has(id));
      };
      return {
        rows,
        folders: codeLists
          .filter((folder) => folder.vaultId === home?.vaultId || holdsBelow(folder))
          .map((folder) => ({
            id: folder.id,
            name: folder.name || 'Unnamed folder',
            parentId: folder.parentId ?? null,
            vaultId: folder.vaultId,
            canEdit: folder.access === 'write',
          })),
        homeId: home?.id ?? null,
        vaultId: home?.vaultId ?? null,
      };
    },

    async authRead({ text: pasted }: Record<string, unknown>) {
      const read = parsed(pasted);
      const open = await opened();
      const { fresh, dupes } = splitNewTotp(read.accounts, open.client.items());
      return {
        fresh: fresh.map(({ issuer, account }) => ({ issuer, account })),
        dupes: dupes.length,
        skipped: read.skipped,
        folders: codeFolders(open),
      };
    },

    async authAdd({ text: pasted, folderId, names }: Record<string, unknown>) {
      const read = parsed(pasted);
      const open = await opened();
      const wanted =
        typeof folderId === 'string' && folderId !== ''
          ? folderId
          : (() => {
              const offered = codeFolders(open);
              return (offered.find((folder) => folder.isDefault) ?? offered[0])?.id;
            })();
      if (wanted === undefined) throw new ApiError(409, 'no_folder');
      const target = targetList(open, wanted);
      const { fresh, dupes } = splitNewTotp(read.accounts, open.client.items());
      const titles = Array.isArray(names) ? names : [];
      for (const [i, account] of fresh.entries())
        await open.client.save({ folderId: target.id, value: totpItem(account, text(titles[i])) });
      return { added: fresh.length, dupes: dupes.length, skipped: read.skipped };
    },

    async authRename({ id, name }: Record<string, unknown>) {
      const title = [...text(name).trim()].slice(0, maxName).join('');
      if (title === '') throw new ApiError(400, 'bad_request');
      const open = await opened();
      const { item, value } = codeItem(open, id);
      await open.client.save({ id: item.id, folderId: item.folderId, value: { ...value, title } });
      return { ok: true };
    },

    async authFavourite({ id, favourite }: Record<string, unknown>) {
      const open = await opened();
      const { item, value } = codeItem(open, id);
      await open.client.save({
        id: item.id,
        folderId: item.folderId,
        value: { ...value, favourite: favourite === true },
      });
      return { ok: true };
    },

    async code({ id }: Record<string, unknown>) {
      const open = await session.ensureOpen();
      const item =
        typeof id === 'string' ? open.client.items().find((entry) => entry.id === id) : undefined;
      const secret = item && !item.error && isCurrentItem(item.value) ? item.value.totp : undefined;
      if (!secret) throw new ApiError(404, 'not_found');
      try {
        return totpCode(secret, now());
      } catch {
        throw new ApiError(404, 'not_found');
      }
    },
  };
}
