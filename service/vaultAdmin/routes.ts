import type { Auth } from '../auth/auth';
import { badRequest } from '../http/errors';
import { idField, textField } from '../http/fields';
import type { RequestContext, Route } from '../http/router';
import { countField, idParam } from '../vaults/fields';
import type { VaultAdmin } from './vaultAdmin';

/** Longest grace period of a self-destruct time: 30 days. */
const MAX_GRACE_MINUTES = 30 * 24 * 60;

function optionalText(body: Record<string, unknown>, name: string): string | undefined {
  return body[name] === undefined ? undefined : textField(body, name);
}

function isoTime(value: unknown): string | null {
  if (value === null) return null;
  if (
    typeof value !== 'string' ||
    !/^\d{4}-\d{2}-\d{2}T[\d:.]+Z$/.test(value) ||
    Number.isNaN(Date.parse(value))
  )
    throw badRequest();
  return value;
}

function lockKdf(value: unknown): unknown {
  if (
    typeof value !== 'object' ||
    value === null ||
    Array.isArray(value) ||
    JSON.stringify(value).length > 1024
  )
    throw badRequest();
  return value;
}

/** Vault listing and settings, folder listing, renaming and moving. */
export function vaultAdminRoutes({ auth, admin }: { auth: Auth; admin: VaultAdmin }): Route[] {
  const caller = (request: RequestContext) => auth.caller(request).accountId;
  const vaultId = (request: RequestContext) => idParam(request.params.id);
  return [
    {
      method: 'GET',
      pattern: '/api/vaults',
      handle: (request) => ({ vaults: admin.list(caller(request)) }),
    },
    {
      method: 'PUT',
      pattern: '/api/vaults/:id',
      handle(request) {
        const { body } = request;
        const lockedName = optionalText(body, 'lockedName');
        admin.rename(caller(request), vaultId(request), {
          encryptedName: textField(body, 'encryptedName'),
          keyVersion: countField(body, 'keyVersion', 1),
          ...(lockedName === undefined ? {} : { lockedName }),
        });
        return {};
      },
    },
    {
      method: 'DELETE',
      pattern: '/api/vaults/:id',
      handle(request) {
        admin.remove(caller(request), vaultId(request));
        return {};
      },
    },
    {
      method: 'PUT',
      pattern: '/api/vaults/:id/lock',
      handle(request) {
        const { body } = request;
        admin.lock(caller(request), vaultId(request), {
          keyWrapped: textField(body, 'keyWrapped'),
          keyVersion: countField(body, 'keyVersion', 1),
          lockKdf: lockKdf(body.lockKdf),
          lockedName: textField(body, 'lockedName'),
        });
        return {};
      },
    },
    {
      method: 'DELETE',
      pattern: '/api/vaults/:id/lock',
      handle(request) {
        const { body } = request;
        admin.lock(caller(request), vaultId(request), {
          keyWrapped: textField(body, 'keyWrapped'),
          keyVersion: countField(body, 'keyVersion', 1),
        });
        return {};
      },
    },
    {
      method: 'PUT',
      pattern: '/api/vaults/:id/destroy-after',
      handle(request) {
        const { body } = request;
        const grace = body.graceMinutes === undefined ? 0 : countField(body, 'graceMinutes');
        if (grace > MAX_GRACE_MINUTES) throw badRequest();
        return admin.destroyAfter(
          caller(request),
          vaultId(request),
          isoTime(body.at ?? null),
          grace,
        );
      },
    },
    {
      method: 'GET',
      pattern: '/api/vaults/:id/folders',
      handle: (request) => ({ folders: admin.folders(caller(request), vaultId(request)) }),
    },
    {
      method: 'PUT',
      pattern: '/api/folders/:id',
      handle(request) {
        const { body } = request;
        const encryptedName = optionalText(body, 'encryptedName');
        if (encryptedName === undefined && body.parentId === undefined) throw badRequest();
        admin.changeFolder(caller(request), idParam(request.params.id), {
          keyVersion: countField(body, 'keyVersion', 1),
          ...(encryptedName === undefined ? {} : { encryptedName }),
          ...(body.parentId === undefined
            ? {}
            : { parentId: body.parentId === null ? null : idField(body, 'parentId') }),
        });
        return {};
      },
    },
  ];
}
