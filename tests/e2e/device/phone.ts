// A registered device of one account that plays the user's phone for the
// end-to-end suites, built on the web client's own core. It reads one JSON
// command per line on standard input and answers one JSON line each:
//   {"do": "create", "email", "password"}  makes the account, answers its {totpSecret}
//   {"do": "enrol", "mode": "code" | "free"}  registers this device and turns phone sign-in on
//   {"do": "answer", "approve": bool, "picked"?: number}  answers the next waiting request
//   {"do": "pending"}  the requests waiting now
//   {"do": "save", "title", "password", "uri"?}  saves a login in the account's passwords, answers {itemId}
//   {"do": "devices"}  the account's devices: [{id, platform, trusted, revokedAt}]
//   {"do": "clip", "to", "itemId", "value", "forged"?: bool}  sends the password of an item to a
//      device; forged sends it from a device whose certificate the account never made
//   {"do": "receive"}  the values other devices sent to this one and it opened, answers
//      {clips: [{itemId, field, value, from}]}; one it refused is {error, from}
//   {"do": "policy", "clipClearSeconds", "hibp"?}  publishes the next policy of the account's
//      organisation, making the account one at the first
//   {"do": "remove", "id"}  removes a device of the account
//   {"do": "kit"}  the service's description of the account's emergency kit
//   {"do": "combine", "parts", "wrappedVmk"}  opens a wrapped key with written key parts: answers
//      {opened: true} when it is the account's key, else {code} of the refusal
//   {"do": "attach", "folder", "title", "name", "text"}  saves a note with the text attached as a
//      file of that name, in the list of that name in the account's personal vault
//   {"do": "list", "name"}  makes a top list of that name in the account's personal vault (made
//      when there is none)
//   {"do": "share", "email", "folder", "access"}  shares the folder of that name in the account's
//      personal vault (made when there is none) with the account of that e-mail
//   {"do": "nominate", "email", "delayDays"}  names the account of that e-mail as the partner who
//      may ask for this account's vault
//   {"do": "ask", "ownerEmail"}  asks, as a named partner, for that owner's vault
//   {"do": "inherit", "ownerEmail"}  takes that owner's released vault into this account
// Failures answer {"error": "..."}.
import { createInterface } from 'node:readline';
import { confirmSignUpTotp, signUp, type Session } from '../../../web/core/account';
import {
  createApiClient,
  createHttp,
  createTokenAuth,
  type ServiceClient,
  type TokenSet,
} from '../../../web/core/api';
import { receiveClips, sendClip } from '../../../web/core/clips';
import { CryptoError } from '../../../web/core/crypto';
import {
  claimAsNominee,
  listNominations,
  requestAsNominee,
  setNominee,
} from '../../../web/core/emergency';
import { combineParts } from '../../../web/core/kits';
import { memoryStore } from '../../../web/core/cache';
import {
  b64uEncode,
  createTenantSigningKey,
  devicePublicKeys,
  encryptDeviceName,
  newDeviceKeys,
  newSignKeyPair,
  signDeviceCertificate,
  signPolicy,
  type SignKeyPair,
} from '../../../web/core/crypto';
import {
  listDevices,
  registerDevice,
  removeDevice,
  type OwnDevice,
} from '../../../web/core/devices';
import { blankItem, normaliseItem } from '../../../web/core/items';
import {
  createFolder,
  createVault,
  ensurePersonalVault,
  listFolders,
  saveItem,
  uploadFile,
} from '../../../web/core/operations';
import { lookupUser, shareFolder, type ShareAccess } from '../../../web/core/sharing';
import { createVaultClient } from '../../../web/core/vault';
import { totpCode } from '../../../web/core/otp';
import {
  answerPhoneRequest,
  listPhoneRequests,
  type PendingPhoneRequest,
} from '../../../web/core/phone';
import { cookieJarFetch } from '../../../service/testing/testService';

const origin = process.argv[2];
if (!origin) throw new Error('usage: phone.ts SERVICE_ORIGIN');

const web = createHttp({ base: origin, fetch: cookieJarFetch().fetch });
let session: Session | undefined;
let self: OwnDevice | undefined;
let device: ServiceClient | undefined;
const seenClips = new Set<string>();
let organisation: { keyPair: SignKeyPair; tenantId: string; version: number } | undefined;

type Command = { do: string; [key: string]: unknown };

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

async function nextRequest(): Promise<PendingPhoneRequest> {
  for (let tries = 0; tries < 200; tries++) {
    const [first] = await listPhoneRequests(device!);
    if (first) return first;
    await sleep(100);
  }
  throw new Error('no request arrived');
}

const commands: Record<string, (command: Command) => Promise<unknown>> = {
  async create({ email, password }) {
    const created = await signUp(web, { email: String(email), password: String(password) });
    session = await confirmSignUpTotp(web, created, totpCode(created.totpSecret).code);
    return { totpSecret: created.totpSecret };
  },
  async enrol({ mode }) {
    if (!session) throw new Error('create the account first');
    const me = await web.get<{ signPublicKey?: string }>('/api/me');
    self = await registerDevice(web, { vmk: session.vmk, me, platform: 'ios', name: 'Test phone' });
    const tokens = await web.post<TokenSet>(`/api/devices/${self.deviceId}/tokens`);
    const auth = createTokenAuth({
      base: origin,
      deviceId: self.deviceId,
      device: self.device,
      tokens,
    });
    device = createApiClient({ base: origin, auth });
    await web.put('/api/me/phone-signin', { mode });
    return { deviceId: self.deviceId };
  },
  async answer({ approve, picked }) {
    const request = await nextRequest();
    await answerPhoneRequest(device!, {
      self: self!,
      request,
      approve: approve === true,
      picked: typeof picked === 'number' ? picked : null,
      vmk: session!.vmk,
    });
    return { answered: request.id };
  },
  async pending() {
    return { requests: await listPhoneRequests(device!) };
  },
  async save({ title, password, uri }) {
    const vaults = await createVaultClient({
      http: device!,
      store: memoryStore(),
      vmk: session!.vmk,
      keyPair: session!.keyPair,
    });
    await vaults.sync();
    const folderId = await vaults.ensureBaseList('Passwords');
    const itemId = await vaults.save({
      folderId,
      value: normaliseItem({
        v: 2,
        type: 'login',
        title: String(title),
        fields: { password: String(password) },
        uris: typeof uri === 'string' ? [{ uri, match: 'domain' }] : [],
      }),
    });
    await vaults.sync();
    return { itemId };
  },
  async devices() {
    const listed = await listDevices(device!, { vmk: session!.vmk });
    return {
      devices: listed.map(({ id, platform, trusted, revokedAt }) => ({
        id,
        platform,
        trusted,
        revokedAt,
      })),
    };
  },
  async clip({ to, itemId, value, forged }) {
    const target = (await listDevices(device!, { vmk: session!.vmk })).find((d) => d.id === to);
    if (!target) throw new Error(`no device ${String(to)}`);
    const from = forged === true ? await uncertifiedDevice() : { self: self!, http: device! };
    await sendClip(from.http, {
      sender: from.self,
      target,
      itemId: String(itemId),
      field: 'password',
      value: String(value),
    });
    return {};
  },
  async receive() {
    const devices = await listDevices(device!, { vmk: session!.vmk });
    const received = await receiveClips(device!, {
      self: self!,
      vmk: session!.vmk,
      devices,
      seen: seenClips,
    });
    return {
      clips: received.map((clip) =>
        'error' in clip
          ? { error: clip.error, from: clip.from.name }
          : { itemId: clip.itemId, field: clip.field, value: clip.value, from: clip.from.name },
      ),
    };
  },
  async policy({ clipClearSeconds, hibp }) {
    if (!organisation) {
      const made = await createTenantSigningKey({
        [session!.me.id]: await b64uEncode(session!.keyPair.publicKey),
      });
      const { tenantId } = await web.put<{ tenantId: string }>('/api/tenant/keys', {
        signPublicKey: made.publicKey,
        sealed: made.sealedFor,
      });
      organisation = { keyPair: made.keyPair, tenantId, version: 0 };
    }
    organisation.version += 1;
    await web.put(
      '/api/tenant/policy',
      await signPolicy(organisation.keyPair, organisation.tenantId, {
        version: organisation.version,
        clipClearSeconds: Number(clipClearSeconds),
        ...(typeof hibp === 'boolean' ? { hibp } : {}),
      }),
    );
    return { tenantId: organisation.tenantId };
  },
  async remove({ id }) {
    await removeDevice(web, String(id));
    return {};
  },
  async kit() {
    return web.get('/api/emergency/kit');
  },
  async combine({ parts, wrappedVmk }) {
    try {
      const vmk = await combineParts((parts as string[]).map(String), String(wrappedVmk));
      const same = vmk.length === session!.vmk.length && vmk.every((b, i) => b === session!.vmk[i]);
      return { opened: same };
    } catch (failure) {
      if (failure instanceof CryptoError) return { code: failure.code };
      throw failure;
    }
  },
  async attach({ folder, title, name, text }) {
    const vaults = await ensurePersonalVault(web, session!);
    const personal = vaults.find((vault) => vault.kind === 'personal')!;
    const found = (await listFolders(web, personal)).find((one) => one.name === folder);
    if (!found) throw new Error(`no folder ${String(folder)}`);
    const bytes = new TextEncoder().encode(String(text));
    const { fileId, size } = await uploadFile(web, found, bytes);
    const saved = await saveItem(web, found, {
      value: {
        ...blankItem('note'),
        title: String(title),
        attachments: [{ fileId, name: String(name), type: 'text/plain', size }],
      },
    });
    return { itemId: saved.id };
  },
  async list({ name }) {
    const vaults = await ensurePersonalVault(web, session!);
    const personal = vaults.find((vault) => vault.kind === 'personal')!;
    const made = await createFolder(web, personal, String(name));
    return { folderId: made.id };
  },
  /** Notes in the personal vault's "Letters", and a second, empty vault of the same name. */
  async duplicate({ titles }) {
    const vaults = await ensurePersonalVault(web, session!);
    const personal = vaults.find((vault) => vault.kind === 'personal')!;
    const letters = (await listFolders(web, personal)).find((one) => one.name === 'Letters')!;
    for (const title of (titles as string[] | undefined) ?? [])
      await saveItem(web, letters, { value: { ...blankItem('note'), title } });
    const copy = await createVault(web, session!, personal.name);
    await createFolder(web, copy, 'Letters');
    return { keptId: personal.id, copyId: copy.id };
  },
  async share({ email, folder, access }) {
    const vaults = await ensurePersonalVault(web, session!);
    const personal = vaults.find((vault) => vault.kind === 'personal')!;
    const found = (await listFolders(web, personal)).find((one) => one.name === folder);
    if (!found) throw new Error(`no folder ${String(folder)}`);
    const person = await lookupUser(web, session!, String(email));
    await shareFolder(web, session!, found, person, String(access) as ShareAccess);
    return { folderId: found.id, granteeId: person.id };
  },
  async nominate({ email, delayDays }) {
    const person = await lookupUser(web, session!, String(email));
    await setNominee(web, session!, person, Number(delayDays));
    return { nomineeId: person.id };
  },
  async ask({ ownerEmail }) {
    const nomination = await nominationOf(String(ownerEmail));
    await requestAsNominee(web, nomination.id);
    return { ownerId: nomination.id };
  },
  async inherit({ ownerEmail }) {
    return { owner: await claimAsNominee(web, session!, await nominationOf(String(ownerEmail))) };
  },
};

async function nominationOf(ownerEmail: string) {
  const found = (await listNominations(web)).find((one) => one.ownerEmail === ownerEmail);
  if (!found) throw new Error(`not named by ${ownerEmail}`);
  return found;
}

/** A device of the account whose certificate was signed by a key the account never held. */
async function uncertifiedDevice() {
  const deviceId = `forged-${Date.now()}`;
  const keys = await newDeviceKeys();
  const published = await devicePublicKeys(keys);
  const certificate = await signDeviceCertificate(await newSignKeyPair(), deviceId, published);
  await web.post('/api/devices', {
    id: deviceId,
    platform: 'linux',
    encryptedName: await encryptDeviceName(session!.vmk, deviceId, 'Intruder'),
    ...published,
    certificate,
  });
  const tokens = await web.post<TokenSet>(`/api/devices/${deviceId}/tokens`);
  const auth = createTokenAuth({ base: origin, deviceId, device: keys, tokens });
  return { self: { deviceId, device: keys }, http: createApiClient({ base: origin, auth }) };
}

for await (const line of createInterface({ input: process.stdin })) {
  let reply: unknown;
  try {
    const command = JSON.parse(line) as Command;
    const run = commands[command.do];
    if (!run) throw new Error(`unknown command ${command.do}`);
    reply = (await run(command)) ?? {};
  } catch (failure) {
    reply = {
      error: failure instanceof Error ? `${failure.name}: ${failure.message}` : String(failure),
    };
  }
  process.stdout.write(`${JSON.stringify(reply)}\n`);
}
