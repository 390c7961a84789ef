import type { Auth } from '../auth/auth';
import { badRequest } from '../http/errors';
import { idField, textField } from '../http/fields';
import type { Route } from '../http/router';
import { countField, idParam, sealedField } from './fields';
import type { VaultStore } from './vaultStore';

/** Vaults, folders and items: every route acts for the caller's account and only on what it may see. */
export function vaultRoutes({ auth, store }: { auth: Auth; store: VaultStore }): Route[] {
  return [
    {
      method: 'POST',
      pattern: '/api/vaults',
      handle(request) {
        const { accountId } = auth.caller(request);
        const { body } = request;
        // Only personal vaults are made here: a shared vault needs its key sealed to each member.
        if (body.kind !== 'personal') throw badRequest();
        return store.createVault(accountId, {
          id: idField(body, 'id'),
          kind: 'personal',
          encryptedName: textField(body, 'encryptedName'),
          keyWrapped: textField(body, 'keyWrapped'),
        });
      },
    },
    {
      method: 'POST',
      pattern: '/api/vaults/:id/folders',
      handle(request) {
        const { accountId } = auth.caller(request);
        const { body } = request;
        if (body.parentId !== undefined && body.parentId !== null) idField(body, 'parentId');
        return store.createFolder(accountId, {
          id: idField(body, 'id'),
          vaultId: idParam(request.params.id),
          wrappedFolderKey: textField(body, 'wrappedFolderKey'),
          encryptedName: textField(body, 'encryptedName'),
          vaultKeyVersion: countField(body, 'vaultKeyVersion', 1),
          ...(typeof body.parentId === 'string' ? { parentId: body.parentId } : {}),
        });
      },
    },
    {
      method: 'DELETE',
      pattern: '/api/folders/:id',
      handle(request) {
        store.deleteFolder(auth.caller(request).accountId, idParam(request.params.id));
        return {};
      },
    },
    {
      method: 'GET',
      pattern: '/api/folders/:id/items',
      handle: (request) =>
        store.listItems(auth.caller(request).accountId, idParam(request.params.id)),
    },
    {
      method: 'PUT',
      pattern: '/api/items/:id',
      handle(request) {
        const { accountId } = auth.caller(request);
        const { body } = request;
        return store.putItem(accountId, {
          id: idParam(request.params.id),
          folderId: idField(body, 'folderId'),
          ciphertext: sealedField(body, 'ciphertext'),
          version: countField(body, 'version'),
          keyVersion: countField(body, 'keyVersion', 1),
        });
      },
    },
    {
      method: 'DELETE',
      pattern: '/api/items/:id',
      handle(request) {
        store.deleteItem(auth.caller(request).accountId, idParam(request.params.id));
        return {};
      },
    },
  ];
}
