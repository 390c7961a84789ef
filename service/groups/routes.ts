import type { Accounts } from '../accounts/accounts';
import type { Auth } from '../auth/auth';
import type { ServiceContext } from '../context';
import { HttpError, badRequest, notFound } from '../http/errors';
import type { Route } from '../http/router';
import type { Realtime } from '../realtime/hub';
import { createTenants, recordPublicKey, type TenantRow } from '../tenants/tenants';
import { createAccess, type Access, type FolderRow } from '../vaults/access';
import type { Clock } from '../vaults/clock';
import { countField, idParam } from '../vaults/fields';
import { isPlainText } from '../http/fields';
import { readOnly } from '../vaults/vaultStore';
import { createGroups, type AccessChange, type GroupMemberRow, type Seal } from './groups';

const MAX_NAME = 100;
const SEALED_FORM = /^v1\.[A-Za-z0-9_-]{1,1024}$/;
const ACCESS: readonly Access[] = ['read', 'write', 'fill'];

const sealedValue = (value: unknown): string => {
  if (typeof value !== 'string' || !SEALED_FORM.test(value)) throw badRequest();
  return value;
};

/**
 * Groups of an organisation and the folders granted to them. Every member
 * reads the groups; administrators change them; only a folder's owner grants
 * it to a group, and anyone who may write to a granted folder may seal it
 * for a member who joined the group later.
 */
export function groupRoutes(
  context: ServiceContext,
  {
    accounts,
    auth,
    realtime,
    clock,
  }: { accounts: Accounts; auth: Auth; realtime: Realtime; clock: Clock },
): Route[] {
  const tenants = createTenants(context);
  const groups = createGroups(context, clock);
  const access = createAccess(context.db);

  const tenantOf = (accountId: string): TenantRow => {
    const tenant = tenants.ofAccount(accountId);
    if (!tenant) throw notFound();
    return tenant;
  };
  const admin = (accountId: string): TenantRow => {
    if (accounts.byId(accountId)?.role !== 'admin') throw new HttpError(403, 'admin_only');
    return tenantOf(accountId);
  };
  const groupOf = (tenant: TenantRow, id: string | undefined) => {
    const group = groups.get(tenant.id, idParam(id));
    if (!group) throw notFound();
    return group;
  };
  /** The folder when the caller owns its vault: 404 when it cannot see it, 403 otherwise. */
  const ownedFolder = (accountId: string, id: string | undefined): FolderRow => {
    const found = access.folder(accountId, idParam(id));
    if (!found) throw notFound();
    if (access.member(accountId, found.folder.vault_id)?.role !== 'owner')
      throw new HttpError(403, 'owner_only');
    return found.folder;
  };
  const tell = (change: AccessChange, caller: string): void => {
    for (const id of new Set([...change.touched, caller])) realtime.notify(id, { t: 'sync' });
  };
  const memberKeys = (row: GroupMemberRow) => ({
    id: row.id,
    email: row.email,
    publicKey: recordPublicKey(row.record),
    ...(row.sign_public_key ? { signPublicKey: row.sign_public_key } : {}),
    certificate: row.certificate,
  });

  return [
    {
      method: 'GET',
      pattern: '/api/groups',
      handle(request) {
        const tenant = tenants.ofAccount(auth.caller(request).accountId);
        return tenant ? groups.list(tenant.id) : [];
      },
    },
    {
      method: 'POST',
      pattern: '/api/groups',
      handle(request) {
        const tenant = admin(auth.caller(request).accountId);
        const { name } = request.body;
        if (typeof name !== 'string') throw badRequest();
        const trimmed = name.trim();
        if (trimmed === '' || trimmed.length > MAX_NAME || !isPlainText(trimmed))
          throw badRequest();
        return { id: groups.create(tenant.id, trimmed) };
      },
    },
    {
      method: 'DELETE',
      pattern: '/api/groups/:id',
      handle(request) {
        const { accountId } = auth.caller(request);
        const group = groupOf(admin(accountId), request.params.id);
        const change = groups.remove(group.id);
        tell(change, accountId);
        return { folders: change.folders };
      },
    },
    {
      method: 'GET',
      pattern: '/api/groups/:id/members',
      handle(request) {
        const group = groupOf(tenantOf(auth.caller(request).accountId), request.params.id);
        return groups.members(group.id).map(memberKeys);
      },
    },
    {
      method: 'PUT',
      pattern: '/api/groups/:id/members/:userId',
      handle(request) {
        const tenant = admin(auth.caller(request).accountId);
        const group = groupOf(tenant, request.params.id);
        const member = tenants.member(tenant.id, idParam(request.params.userId));
        if (!member) throw notFound();
        // Beneficiaries only inherit; they never hold shared folders of their own.
        if (member.role === 'beneficiary') throw badRequest();
        groups.addMember(group.id, member.id);
        return {};
      },
    },
    {
      method: 'DELETE',
      pattern: '/api/groups/:id/members/:userId',
      handle(request) {
        const { accountId } = auth.caller(request);
        const group = groupOf(admin(accountId), request.params.id);
        const change = groups.removeMember(group.id, idParam(request.params.userId));
        tell(change, accountId);
        return { folders: change.folders };
      },
    },
    {
      method: 'POST',
      pattern: '/api/folders/:id/group-grants',
      handle(request) {
        const { accountId } = auth.caller(request);
        const tenant = tenantOf(accountId);
        const folder = ownedFolder(accountId, request.params.id);
        const { body } = request;
        if (typeof body.groupId !== 'string') throw badRequest();
        const group = groupOf(tenant, body.groupId);
        if (!ACCESS.includes(body.access as Access)) throw badRequest();
        if (!Array.isArray(body.seals) || body.seals.length > 10_000) throw badRequest();
        const seals: Seal[] = body.seals.map((seal: unknown) => {
          const { userId, sealedFolderKey } = (seal ?? {}) as Record<string, unknown>;
          if (typeof userId !== 'string') throw badRequest();
          return { userId: idParam(userId), sealedFolderKey: sealedValue(sealedFolderKey) };
        });
        const change = groups.grant(folder, group.id, {
          access: body.access as Access,
          keyVersion: countField(body, 'keyVersion', 1),
          seals,
          grantedBy: accountId,
        });
        tell(change, accountId);
        return { sealed: seals.length };
      },
    },
    {
      method: 'DELETE',
      pattern: '/api/folders/:id/group-grants/:groupId',
      handle(request) {
        const { accountId } = auth.caller(request);
        const tenant = tenantOf(accountId);
        const folder = ownedFolder(accountId, request.params.id);
        const group = groupOf(tenant, request.params.groupId);
        const change = groups.removeGrant(folder.id, group.id);
        tell(change, accountId);
        return { revoked: change.revoked };
      },
    },
    {
      method: 'GET',
      pattern: '/api/group-seals',
      handle(request) {
        const { accountId } = auth.caller(request);
        if (!tenants.ofAccount(accountId)) return [];
        return groups.pending(accountId).map((row) => ({
          folderId: row.folder_id,
          groupId: row.group_id,
          userId: row.id,
          publicKey: recordPublicKey(row.record),
          ...(row.sign_public_key ? { signPublicKey: row.sign_public_key } : {}),
          certificate: row.certificate,
          keyVersion: row.key_version,
        }));
      },
    },
    {
      method: 'POST',
      pattern: '/api/group-seals',
      handle(request) {
        const { accountId } = auth.caller(request);
        const tenant = tenantOf(accountId);
        const { body } = request;
        if (typeof body.folderId !== 'string' || typeof body.userId !== 'string')
          throw badRequest();
        const found = access.folder(accountId, idParam(body.folderId));
        if (!found) throw notFound();
        // A reader could otherwise hand a later member a key that opens nothing.
        if (found.access !== 'write') throw readOnly();
        const group = groupOf(tenant, typeof body.groupId === 'string' ? body.groupId : undefined);
        const change = groups.seal(found.folder, group.id, {
          userId: idParam(body.userId),
          sealedFolderKey: sealedValue(body.sealedFolderKey),
          keyVersion: countField(body, 'keyVersion', 1),
        });
        tell(change, accountId);
        return {};
      },
    },
  ];
}
