// Benchmarks offboarding a member who holds 50 shared folders: the service
// takes the member out, then the administrator's client gives each folder a
// new key. Beside it, the same 50 folders re-keyed by revoking each share
// directly, which is the work offboarding cannot avoid.
import { performance } from 'node:perf_hooks';
import type { ServiceClient } from '../../web/core/api';
import { encryptJson } from '../../web/core/crypto';
import { createFolder, ensurePersonalVault, type OpsFolder } from '../../web/core/operations';
import { offboardMember } from '../../web/core/organisations';
import { revokeFolderShare, shareFolder } from '../../web/core/sharing';
import { createService } from '../../service/service';
import { sized } from '../smoke';
import { signUpBenchAccount } from '../support';

const FOLDERS = Number(process.env.BENCH_FOLDERS ?? sized(50, 2));
const ITEMS = Number(process.env.BENCH_FOLDER_ITEMS ?? sized(20, 2));

async function account(base: string, email: string) {
  const { http, record, session, id } = await signUpBenchAccount(base, email);
  return {
    http,
    id,
    person: { id, email, publicKey: record.publicKey },
    session: {
      vmk: session.vmk,
      keyPair: session.keyPair,
      me: { id, email, role: 'admin', record: { publicKey: record.publicKey } },
    },
  };
}

/** Counts the time spent waiting for the service. */
function timedClient(http: ServiceClient) {
  let waited = 0;
  const timed =
    <A extends unknown[]>(call: (...args: A) => Promise<unknown>) =>
    async (...args: A) => {
      const start = performance.now();
      try {
        return await call(...args);
      } finally {
        waited += performance.now() - start;
      }
    };
  const client = {
    get: timed((path: string) => http.get(path)),
    post: timed((path: string, body?: unknown) => http.post(path, body)),
    put: timed((path: string, body: unknown) => http.put(path, body)),
    putBytes: timed((path: string, bytes: Uint8Array) => http.putBytes(path, bytes)),
    del: timed((path: string) => http.del(path)),
  } as ServiceClient;
  return { client, waited: () => waited };
}

async function round(offboard: boolean) {
  const service = await createService({ db: ':memory:', port: 0 });
  try {
    const ann = await account(service.url, 'ann@example.com');
    const bo = await account(service.url, 'bo@example.com');
    const tenantId = 'bench-organisation';
    service.db.prepare('INSERT INTO tenants (id, created_at) VALUES (?, 0)').run(tenantId);
    for (const id of [ann.id, bo.id])
      service.db
        .prepare('INSERT INTO tenant_members (account_id, tenant_id) VALUES (?, ?)')
        .run(id, tenantId);
    const [vault] = await ensurePersonalVault(ann.http, ann.session, { folders: [] });
    const folders: OpsFolder[] = [];
    for (let n = 0; n < FOLDERS; n += 1) {
      const folder = await createFolder(ann.http, vault!, `Folder ${n}`);
      await Promise.all(
        Array.from({ length: ITEMS }, async (_, i) => {
          const id = `item-${n}-${i}`;
          await ann.http.put(`/api/items/${id}`, {
            folderId: folder.id,
            ciphertext: await encryptJson(folder.key, id, { v: 2, type: 'login', title: id }),
            version: 0,
            keyVersion: folder.keyVersion,
          });
        }),
      );
      await shareFolder(ann.http, ann.session, folder, bo.person, 'read');
      folders.push(folder);
    }

    const { client, waited } = timedClient(ann.http);
    const start = performance.now();
    let rekeyed = 0;
    if (offboard) {
      const result = await offboardMember(client, ann.session, bo.id);
      if (result.failed.length) throw new Error(`${result.failed.length} re-keys failed`);
      rekeyed = result.rekeyed;
    } else {
      for (const folder of folders) {
        await revokeFolderShare(client, ann.session, vault!, folder, bo.id);
        rekeyed += 1;
      }
    }
    const total = performance.now() - start;
    if (rekeyed !== FOLDERS) throw new Error(`${rekeyed} of ${FOLDERS} folders were re-keyed`);
    return { total, service: waited(), client: total - waited(), rekeyed };
  } finally {
    await service.close();
  }
}

const direct = await round(false);
const offboarded = await round(true);
const ms = (value: number) => `${value.toFixed(0)} ms`.padStart(9);
console.log(`\nOffboarding a member who holds ${FOLDERS} folders of ${ITEMS} items`);
console.log('                      total    client   service   re-keyed');
for (const [name, run] of [
  ['revoking each share', direct],
  ['offboarding', offboarded],
] as const)
  console.log(
    `${name.padEnd(20)} ${ms(run.total)} ${ms(run.client)} ${ms(run.service)}   ${run.rekeyed}`,
  );
console.log(`offboarding / revoking each share: ${(offboarded.total / direct.total).toFixed(2)}`);
