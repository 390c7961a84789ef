import type { Auth } from '../auth/auth';
import { badRequest } from '../http/errors';
import { idField, textField } from '../http/fields';
import type { RequestContext, Route } from '../http/router';
import type { Access } from '../vaults/access';
import { countField, idParam, MAX_SEALED_TEXT, sealedField } from '../vaults/fields';
import type { Contacts } from './contacts';
import type { FolderShares } from './folderShares';
import { VAULT_ROLES, type VaultMembers, type VaultRole } from './vaultMembers';

/** A folder of 10,000 items fits in one rotation. */
export const ROTATION_BODY_BYTES = 64 << 20;
/** Most items, files, shares or folders one rotation names. */
const MAX_ROTATION_ENTRIES = 100_000;
/** Longest sealed pin or sealed key. */
const MAX_PIN_TEXT = 4096;

const ACCESS: readonly Access[] = ['read', 'write', 'fill'];

function oneOf<T extends string>(
  body: Record<string, unknown>,
  name: string,
  allowed: readonly T[],
): T {
  const value = body[name];
  if (!allowed.includes(value as T)) throw badRequest();
  return value as T;
}

/** A list of plain objects, each read by `read`. */
function listField<T>(
  body: Record<string, unknown>,
  name: string,
  read: (entry: Record<string, unknown>) => T,
): T[] {
  const value = body[name];
  if (!Array.isArray(value) || value.length > MAX_ROTATION_ENTRIES) throw badRequest();
  return value.map((entry: unknown) => {
    if (typeof entry !== 'object' || entry === null || Array.isArray(entry)) throw badRequest();
    return read(entry as Record<string, unknown>);
  });
}

/** Contacts, look-up, folder shares with their rotation, and the members of shared vaults. */
export function sharingRoutes({
  auth,
  contacts,
  shares,
  members,
}: {
  auth: Auth;
  contacts: Contacts;
  shares: FolderShares;
  members: VaultMembers;
}): Route[] {
  const caller = (request: RequestContext) => auth.caller(request).accountId;
  const id = (request: RequestContext) => idParam(request.params.id);
  return [
    {
      method: 'GET',
      pattern: '/api/me/contacts',
      handle: (request) => ({ contacts: contacts.list(caller(request)) }),
    },
    {
      method: 'PUT',
      pattern: '/api/me/contacts/:id',
      handle(request) {
        contacts.put(
          caller(request),
          id(request),
          sealedField(request.body, 'sealedPin', MAX_PIN_TEXT),
        );
        return {};
      },
    },
    {
      method: 'GET',
      pattern: '/api/users/lookup',
      handle(request) {
        const accountId = caller(request);
        const email = request.query.get('email')?.trim().toLowerCase() ?? '';
        if (email.length === 0 || email.length > 320) throw badRequest();
        return contacts.lookup(accountId, email);
      },
    },
    {
      method: 'GET',
      pattern: '/api/folders/:id/shares',
      handle: (request) => ({ shares: shares.list(caller(request), id(request)) }),
    },
    {
      method: 'POST',
      pattern: '/api/folders/:id/shares',
      handle(request) {
        const { body } = request;
        shares.share(caller(request), id(request), {
          granteeId: idField(body, 'granteeId'),
          sealedFolderKey: sealedField(body, 'sealedFolderKey', MAX_PIN_TEXT),
          access: oneOf(body, 'access', ACCESS),
          keyVersion: countField(body, 'keyVersion', 1),
        });
        return {};
      },
    },
    {
      method: 'GET',
      pattern: '/api/folders/:id/files',
      handle: (request) => shares.files(caller(request), id(request)),
    },
    {
      method: 'POST',
      pattern: '/api/folders/:id/rotate',
      jsonBodyLimit: ROTATION_BODY_BYTES,
      handle(request) {
        const { body } = request;
        return shares.rotate(caller(request), id(request), {
          keyVersion: countField(body, 'keyVersion', 1),
          wrappedFolderKey: textField(body, 'wrappedFolderKey'),
          encryptedName: textField(body, 'encryptedName'),
          items: listField(body, 'items', (entry) => ({
            id: idField(entry, 'id'),
            ciphertext: sealedField(entry, 'ciphertext', MAX_SEALED_TEXT),
            version: countField(entry, 'version', 1),
          })),
          files: listField(body, 'files', (entry) => ({
            id: idField(entry, 'id'),
            wrappedFileKey: textField(entry, 'wrappedFileKey'),
          })),
          shares: listField(body, 'shares', (entry) => ({
            granteeId: idField(entry, 'granteeId'),
            sealedFolderKey: sealedField(entry, 'sealedFolderKey', MAX_PIN_TEXT),
            access: oneOf(entry, 'access', ACCESS),
          })),
        });
      },
    },
    {
      method: 'GET',
      pattern: '/api/shared-with-me',
      handle: (request) => shares.sharedWithMe(caller(request)),
    },
    {
      method: 'POST',
      pattern: '/api/vaults/:id/convert',
      handle(request) {
        members.convert(
          caller(request),
          id(request),
          sealedField(request.body, 'ownerKeyWrapped', MAX_PIN_TEXT),
        );
        return {};
      },
    },
    {
      method: 'GET',
      pattern: '/api/vaults/:id/members',
      handle: (request) => members.list(caller(request), id(request)),
    },
    {
      method: 'POST',
      pattern: '/api/vaults/:id/members',
      handle(request) {
        const { body } = request;
        members.add(caller(request), id(request), {
          userId: idField(body, 'userId'),
          keyWrapped: sealedField(body, 'keyWrapped', MAX_PIN_TEXT),
          role: oneOf<VaultRole>(body, 'role', VAULT_ROLES),
          keyVersion: countField(body, 'keyVersion', 1),
        });
        return {};
      },
    },
    {
      method: 'POST',
      pattern: '/api/vaults/:id/rotate',
      jsonBodyLimit: ROTATION_BODY_BYTES,
      handle(request) {
        const { body } = request;
        return members.rotate(caller(request), id(request), {
          keyVersion: countField(body, 'keyVersion', 1),
          encryptedName: textField(body, 'encryptedName'),
          members: listField(body, 'members', (entry) => ({
            userId: idField(entry, 'userId'),
            keyWrapped: sealedField(entry, 'keyWrapped', MAX_PIN_TEXT),
            role: oneOf<VaultRole>(entry, 'role', VAULT_ROLES),
          })),
          folders: listField(body, 'folders', (entry) => ({
            id: idField(entry, 'id'),
            wrappedFolderKey: textField(entry, 'wrappedFolderKey'),
            keyVersion: countField(entry, 'keyVersion', 1),
          })),
        });
      },
    },
  ];
}
