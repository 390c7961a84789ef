import { mkdirSync } from 'node:fs';
import type { AddressInfo } from 'node:net';
import { dirname } from 'node:path';
import { createAccounts } from './accounts/accounts';
import { createAccountRemoval } from './accounts/accountRemoval';
import { createAuthenticator } from './accounts/authenticator';
import { deletionRoutes } from './accounts/deletionRoutes';
import { passwordRoutes } from './accounts/passwordRoutes';
import { accountRoutes } from './accounts/routes';
import { signKeyRoutes } from './accounts/signKey';
import { createAudit } from './audit/audit';
import { withAuditLog } from './audit/record';
import { auditRoutes } from './audit/routes';
import { rangeRoutes, type RangeOptions } from './breaches/routes';
import type { Brand } from './brand/brand';
import { brandRoutes } from './brand/routes';
import { clipRoutes } from './clips/routes';
import { createAuth } from './auth/auth';
import type { ServiceContext } from './context';
import { openDatabase, type Db } from './db/schema';
import { createDevices } from './devices/devices';
import { createFileStore } from './files/fileStore';
import { fileRoutes } from './files/routes';
import { deviceRoutes } from './devices/routes';
import type { Route } from './http/router';
import { createHttpServer } from './http/server';
import { phoneRoutes } from './phone/routes';
import { createRealtime, type Realtime } from './realtime/hub';
import { realtimeRoutes } from './realtime/routes';
import { withSyncNotices } from './realtime/syncNotices';
import { createSecrets } from './secrets/secrets';
import { loadServiceKey } from './secrets/serviceKey';
import { createSessions } from './sessions/sessions';
import { emergencyRoutes } from './emergency/routes';
import { createEmergencySignUp } from './emergency/signUp';
import { createKits } from './kits/kits';
import { kitRoutes } from './kits/routes';
import { prefsRoutes } from './prefs/routes';
import { createReminders } from './reminders/reminders';
import { reminderRoutes } from './reminders/routes';
import { vaultAdminRoutes } from './vaultAdmin/routes';
import { createSelfDestruct, type SelfDestruct } from './vaultAdmin/selfDestruct';
import { createVaultAdmin } from './vaultAdmin/vaultAdmin';
import { createContacts } from './sharing/contacts';
import { createFolderShares } from './sharing/folderShares';
import { sharingRoutes } from './sharing/routes';
import { createVaultMembers } from './sharing/vaultMembers';
import { syncRoutes } from './sync/routes';
import { vaultRoutes } from './vaults/routes';
import { createVaultStore, type VaultStore } from './vaults/vaultStore';
import { tokenRoutes } from './tokens/routes';
import { createTokens } from './tokens/tokens';
import { createChallenges, createPasskeys } from './passkeys/passkeys';
import { passkeyRoutes } from './passkeys/routes';
import type { PasskeySettings } from './passkeys/settings';
import { groupRoutes } from './groups/routes';
import { withBeneficiaryLimits } from './household/beneficiary';
import { folderMailDrop } from './household/mailDrop';
import { recoveryRoutes } from './recovery/routes';
import { createResellers } from './resellers/resellers';
import { resellerRoutes } from './resellers/routes';
import { householdRoutes } from './household/routes';
import { tenantRoutes } from './tenants/routes';
import { createTenants } from './tenants/tenants';

export interface ServiceOptions {
  /** Path of the SQLite database file, or ":memory:". */
  db: string;
  /** 0 picks a free port. */
  port: number;
  /** The clock, in milliseconds since the epoch; tests move it. */
  now?: () => number;
  /** The look the sign-in pages take; none by default. */
  brand?: Brand;
  /** The WebAuthn relying party; without it passkeys are not offered. */
  passkeys?: PasskeySettings;
  /** Serves this folder of built pages at the service's own origin (for browser tests); off by default. */
  pages?: string;
  /** The folder that receives each e-mail the service would send; none by default. */
  mailDrop?: string;
  /** Where browsers reach the pages, e.g. "http://127.0.0.1:8787": mailed paths become links there. */
  webOrigin?: string;
  /** Test switches of the breach range route. */
  range?: RangeOptions;
}

export interface RunningService {
  /** "http://127.0.0.1:<port>" */
  url: string;
  port: number;
  /** The open database, for tests and tools that set up what has no route yet. */
  db: Db;
  close(): Promise<void>;
}

/** Every route of the service; a new group of paths adds its routes here. */
function routes(context: ServiceContext, realtime: Realtime, options: ServiceOptions): Route[] {
  const vaults = createVaultStore(context);
  const selfDestruct = createSelfDestruct(context, vaults.clock);
  const removal = createAccountRemoval(context, vaults.clock);
  // Vaults whose self-destruct countdown ended, and accounts whose deletion is
  // due, go before any request is answered.
  return allRoutes(context, realtime, options, vaults, selfDestruct).map((route) => ({
    ...route,
    handle: (request) => {
      selfDestruct.sweep();
      removal.removeDue();
      return route.handle(request);
    },
  }));
}

function allRoutes(
  context: ServiceContext,
  realtime: Realtime,
  options: ServiceOptions,
  vaults: VaultStore,
  selfDestruct: SelfDestruct,
): Route[] {
  const accounts = createAccounts(context);
  const sessions = createSessions(context, selfDestruct.keysUsed);
  const devices = createDevices(context);
  const tokens = createTokens(context);
  const auth = createAuth(sessions, tokens, (accountId) => {
    const account = accounts.byId(accountId);
    return {
      beingDeleted: (account?.deletion_due_at ?? null) !== null,
      suspended: account?.suspended === 1,
    };
  });
  const authenticator = createAuthenticator(context, accounts);
  const passkeys = createPasskeys(context);
  const mail = folderMailDrop(options.mailDrop, context.now, options.webOrigin);
  const household = householdRoutes(context, { accounts, auth, mail });
  const kits = createKits(context);
  const audit = createAudit(context);
  return withAuditLog({ db: context.db, now: context.now, audit, auth, accounts, sessions }, [
    ...withSyncNotices(context.db, { auth, realtime }, [
      ...withBeneficiaryLimits(context.db, { accounts, auth }, [
        ...vaultRoutes({ auth, store: vaults }),
        ...vaultAdminRoutes({ auth, admin: createVaultAdmin(context, vaults.clock) }),
        ...fileRoutes({ auth, files: createFileStore(context, vaults.clock) }),
        ...sharingRoutes({
          auth,
          contacts: createContacts(context),
          shares: createFolderShares(context, vaults),
          members: createVaultMembers(context, vaults),
        }),
      ]),
    ]),
    ...reminderRoutes({ auth, reminders: createReminders(context) }),
    ...syncRoutes(context, { auth, clock: vaults.clock }),
    ...prefsRoutes(context, { auth, clock: vaults.clock }),
    ...kitRoutes({ auth, kits }),
    ...emergencyRoutes(context, { accounts, auth, kits, sessions, authenticator, mail }),
    ...accountRoutes(context, {
      accounts,
      sessions,
      auth,
      authenticator,
      hasPasskey: (accountId) => options.passkeys !== undefined && passkeys.has(accountId),
      household: household.signUp,
      emergency: createEmergencySignUp(context, kits),
      signOutDevice(deviceId) {
        if (devices.revoke(deviceId)) realtime.revoked(deviceId);
      },
    }),
    ...passwordRoutes({ accounts, auth, sessions }),
    ...deletionRoutes(context, {
      accounts,
      auth,
      authenticator,
      sessions,
      signOutDevices(accountId) {
        for (const device of devices.list(accountId))
          if (devices.revoke(device.id)) realtime.revoked(device.id);
      },
    }),
    ...household.routes,
    ...deviceRoutes({ devices, tokens, tenants: createTenants(context), auth, realtime }),
    ...tokenRoutes({ devices, tokens, onRenewed: selfDestruct.keysUsed }),
    ...signKeyRoutes({ accounts, auth }),
    ...realtimeRoutes({ auth, devices, realtime }),
    ...clipRoutes(context, { auth, devices, realtime }),
    ...auditRoutes({ auth, devices, audit }),
    ...phoneRoutes(context, { accounts, sessions, devices, tokens, auth }),
    ...tenantRoutes(context, { accounts, auth, realtime, devices, clock: vaults.clock }),
    ...groupRoutes(context, { accounts, auth, realtime, clock: vaults.clock }),
    ...recoveryRoutes(context, { accounts, auth, authenticator, devices, realtime, mail }),
    ...brandRoutes(options.brand),
    ...resellerRoutes({ auth, resellers: createResellers(context) }),
    ...rangeRoutes(options.range),
    ...passkeyRoutes({
      settings: options.passkeys,
      passkeys,
      challenges: createChallenges(context.now),
      accounts,
      sessions,
      auth,
    }),
  ]);
}

/** Opens the database and serves the API on 127.0.0.1 only. */
export async function createService(options: ServiceOptions): Promise<RunningService> {
  const { db: path, port, now = Date.now } = options;
  if (path !== ':memory:') mkdirSync(dirname(path), { recursive: true, mode: 0o700 });
  const db = openDatabase(path);
  const context: ServiceContext = { db, now, secrets: createSecrets(loadServiceKey(path)) };
  const realtime = createRealtime(context, createDevices(context));
  const server = createHttpServer(routes(context, realtime, options), {
    pages: options.pages,
    origins: [
      ...(options.webOrigin ? [options.webOrigin] : []),
      ...(options.passkeys?.origins ?? []),
    ],
  });
  realtime.attach(server);
  try {
    await new Promise<void>((resolve, reject) => {
      server.once('error', reject);
      server.listen(port, '127.0.0.1', resolve);
    });
  } catch (error) {
    db.close();
    throw error;
  }
  const bound = (server.address() as AddressInfo).port;
  return {
    url: `http://127.0.0.1:${bound}`,
    port: bound,
    db,
    async close() {
      realtime.close();
      server.closeAllConnections();
      await new Promise<void>((resolve, reject) =>
        server.close((error) => (error ? reject(error) : resolve())),
      );
      db.close();
    },
  };
}
