// Benchmarks the import of large exports against the tools that read the same
// files elsewhere, then the preview and the saving of the parsed entries.
import { execFileSync, spawnSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import {
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { ensurePersonalVault, listFolders } from '../../web/core/operations';
import { protectedExport } from '../../web/import/bitwarden/testing';
import type { ImportResult } from '../../web/import/protocol';
import { saveImported } from '../../web/import/save/saveImported';
import { importSummary, importSummaryInSlices, plannedItems } from '../../web/import/summary';
import { runImport } from '../../web/import/worker/runImport';
import { pageSide, type LongestTask } from './pageSide';
import { existingItems, site } from './sampleSites';
import { createService } from '../../service/service';
import { sized } from '../smoke';
import { median, printRatioTable, ROOT, signUpBenchAccount, type RatioRow } from '../support';

const ENTRIES = Number(process.env.BENCH_ENTRIES ?? sized(10_000, 30));
const PASS_ENTRIES = Number(process.env.BENCH_PASS_ENTRIES ?? sized(1_000, 3));
const SAVED = Number(process.env.BENCH_SAVED ?? sized(1_000, 10));
const RUNS = Number(process.env.BENCH_RUNS ?? sized(3, 1));
// A 50 MB browser export (458,802 rows, as a user's large file); 0 leaves it out.
const LARGE_ROWS = Number(process.env.BENCH_LARGE_ROWS ?? sized(458_802, 40));
// gpg's agent unlocks the key again for every file (about half a second here): it
// decrypts a sample of the store, and its time is scaled to the whole store.
const GPG_SAMPLE = Number(process.env.BENCH_GPG_SAMPLE ?? sized(50, 2));
const PASSWORD = 'bench export password';
const PASSPHRASE = 'bench gpg passphrase';

const count = (n: number) => n.toLocaleString('en');
const folder = mkdtempSync(join(tmpdir(), 'import-bench-'));
const at = (name: string) => join(folder, name);
const secret = () => randomBytes(12).toString('base64url');
interface Measured {
  ms: number;
  peakMiB: number;
}

/** The median run of one import, each in a fresh process. */
function ours(path: string, unlock: Record<string, unknown> = {}): Measured & { items: number } {
  const runs = Array.from({ length: RUNS }, () => {
    const printed = execFileSync(
      process.execPath,
      ['--import', 'tsx', join(ROOT, 'bench/import/parse.ts'), path, JSON.stringify(unlock)],
      { cwd: ROOT, encoding: 'utf8', maxBuffer: 1 << 20 },
    );
    const run = JSON.parse(printed.trim().split('\n').pop()!) as Measured & {
      items: number;
      code: string | null;
    };
    if (run.code) throw new Error(`${path}: the import answered ${run.code}`);
    return run;
  });
  return {
    ms: median(runs.map((run) => run.ms)),
    peakMiB: median(runs.map((run) => run.peakMiB)),
    items: runs[0]!.items,
  };
}

/** The median run of a peer command, timed and measured by GNU time. */
function theirs(
  command: string[],
  input = '',
  env: NodeJS.ProcessEnv = process.env,
  runCount = RUNS,
): Measured {
  const runs = Array.from({ length: runCount }, () => {
    const report = at('time.txt');
    const run = spawnSync('/usr/bin/time', ['-o', report, '-f', '%e %M', ...command], {
      input,
      env,
      stdio: ['pipe', 'ignore', 'pipe'],
      maxBuffer: 1 << 26,
    });
    if (run.status !== 0)
      throw new Error(`${command[0]} failed: ${run.stderr.toString().slice(-500)}`);
    const [seconds, kib] = readFileSync(report, 'utf8')
      .trim()
      .split('\n')
      .pop()!
      .split(' ')
      .map(Number);
    return { ms: seconds! * 1000, peakMiB: kib! / 1024 };
  });
  return { ms: median(runs.map((run) => run.ms)), peakMiB: median(runs.map((run) => run.peakMiB)) };
}

/** Python's csv module reading the file, timed inside the interpreter as ours is inside Node. */
function pythonCsv(path: string): Measured {
  const script = [
    'import csv, json, resource, sys, time',
    'start = time.perf_counter()',
    "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))",
    'ms = (time.perf_counter() - start) * 1000',
    'print(json.dumps({"ms": ms, "peakMiB": resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024}))',
  ].join('\n');
  const runs = Array.from(
    { length: RUNS },
    () =>
      JSON.parse(
        execFileSync('/usr/bin/python3', ['-c', script, path], { encoding: 'utf8' }),
      ) as Measured,
  );
  return { ms: median(runs.map((run) => run.ms)), peakMiB: median(runs.map((run) => run.peakMiB)) };
}

function writeCsv(entries = ENTRIES, name = 'chrome.csv', note = ''): string {
  const rows = ['name,url,username,password,note'];
  for (let i = 0; i < entries; i++) {
    const { title, url, username } = site(i);
    rows.push(`${title},${url},${username},${secret()},"note ${i}, with a comma${note}"`);
  }
  writeFileSync(at(name), `${rows.join('\n')}\n`);
  return at(name);
}

/** The summary in slices, as the screen makes it: its whole time and its longest slice. */
async function slicedSummary(result: ImportResult, existing: ReturnType<typeof existingItems>) {
  let longest = 0;
  let sliceStart = performance.now();
  const start = sliceStart;
  await importSummaryInSlices(result, existing, {
    pause: async () => {
      longest = Math.max(longest, performance.now() - sliceStart);
      await new Promise((resolve) => setImmediate(resolve));
      sliceStart = performance.now();
    },
  });
  longest = Math.max(longest, performance.now() - sliceStart);
  return { ms: performance.now() - start, longestMs: longest };
}

async function writeBitwarden(): Promise<string> {
  const plain = {
    encrypted: false,
    folders: [{ id: 'f1', name: 'Work' }],
    items: Array.from({ length: ENTRIES }, (_, i) => ({
      type: 1,
      name: site(i).title,
      folderId: i % 2 ? 'f1' : null,
      login: {
        username: site(i).username,
        password: secret(),
        uris: [{ uri: site(i).url, match: null }],
      },
    })),
  };
  // Bitwarden's default for new accounts.
  const exported = await protectedExport(plain, PASSWORD, { kdfType: 0, kdfIterations: 600_000 });
  writeFileSync(at('bitwarden.json'), JSON.stringify(exported));
  return at('bitwarden.json');
}

const uuid = () => randomBytes(16).toString('base64');
const xml = (text: string) =>
  text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

/** A KeePass XML of the entries, turned into a KDBX 4 database by keepassxc-cli with its defaults. */
function writeKdbx(): string {
  const field = (key: string, value: string, protect = false) =>
    `<String><Key>${key}</Key><Value${protect ? ' ProtectInMemory="True"' : ''}>${xml(value)}</Value></String>`;
  const groups = new Map<string, string[]>();
  for (let i = 0; i < ENTRIES; i++) {
    const { title, url, username, group } = site(i);
    const entry = `<Entry><UUID>${uuid()}</UUID>${field('Title', title)}${field('UserName', username)}${field('Password', secret(), true)}${field('URL', url)}${field('Notes', `note ${i}`)}</Entry>`;
    groups.set(group, [...(groups.get(group) ?? []), entry]);
  }
  const body = [...groups]
    .map(
      ([name, entries]) =>
        `<Group><UUID>${uuid()}</UUID><Name>${name}</Name>${entries.join('')}</Group>`,
    )
    .join('');
  writeFileSync(
    at('bench.xml'),
    `<?xml version="1.0" encoding="utf-8" standalone="yes"?><KeePassFile><Meta><Generator>bench</Generator></Meta><Root><Group><UUID>${uuid()}</UUID><Name>Root</Name>${body}</Group></Root></KeePassFile>`,
  );
  execFileSync('keepassxc-cli', ['import', '-q', '-p', at('bench.xml'), at('bench.kdbx')], {
    input: `${PASSWORD}\n${PASSWORD}\n`,
    stdio: ['pipe', 'ignore', 'pipe'],
  });
  return at('bench.kdbx');
}

const gnupg = () => ({ ...process.env, GNUPGHOME: at('gnupg') });
const gpg = (args: string[], input = '') =>
  execFileSync(
    'gpg',
    ['--batch', '--yes', '--pinentry-mode', 'loopback', '--passphrase', PASSPHRASE, ...args],
    {
      env: gnupg(),
      input,
      stdio: ['pipe', 'pipe', 'pipe'],
    },
  ).toString();

/** A pass store of the entries in folders, encrypted to a throw-away ed25519/cv25519 key. */
function writePassStore(): { store: string; key: string } {
  mkdirSync(at('gnupg'), { mode: 0o700 });
  gpg(['--quick-generate-key', 'Bench <bench@example.org>', 'ed25519', 'default', 'never']);
  const fingerprint = gpg(['--list-keys', '--with-colons'])
    .split('fpr:::::::::')[1]!
    .split(':')[0]!;
  gpg(['--quick-add-key', fingerprint, 'cv25519', 'encr', 'never']);
  const store = at('store');
  const plain: string[] = [];
  for (let i = 0; i < PASS_ENTRIES; i++) {
    const { group, username } = site(i);
    mkdirSync(join(store, group), { recursive: true });
    const file = join(store, group, `site${i}.example`);
    writeFileSync(file, `${secret()}\nusername: ${username}\nurl: https://site${i}.example/\n`);
    plain.push(file);
  }
  writeFileSync(join(store, '.gpg-id'), `${fingerprint}\n`);
  gpg(['--trust-model', 'always', '-r', fingerprint, '--encrypt-files', ...plain]);
  for (const file of plain) rmSync(file);
  writeFileSync(at('key.asc'), gpg(['--armor', '--export-secret-keys', fingerprint]));
  return { store, key: at('key.asc') };
}

const encrypted = (store: string) =>
  readdirSync(store, { recursive: true, encoding: 'utf8' })
    .filter((name) => name.endsWith('.gpg'))
    .map((name) => join(store, name));

async function savedPerSecond(result: ImportResult): Promise<number> {
  const service = await createService({ db: at('service.sqlite'), port: 0 });
  try {
    const { http, record, session } = await signUpBenchAccount(service.url, 'bench@example.com');
    const ops = { ...session, me: { record: { publicKey: record.publicKey } } };
    const [vault] = await ensurePersonalVault(http, ops, { folders: ['Passwords'] });
    const folders = await listFolders(http, vault!);
    const plan = plannedItems(result, importSummary(result, []), { skipDuplicates: false });
    const items = [...plan.items].slice(0, SAVED);
    const start = performance.now();
    await saveImported(http, { vault: vault!, folders, items });
    return items.length / ((performance.now() - start) / 1000);
  } finally {
    await service.close();
  }
}

type Pair = { ms: number; peakMiB: number };
const rows = (name: string, peer: string): RatioRow<Pair>[] => [
  [`${name}: time (peer: ${peer})`, (run) => run.ms, 'ms'],
  [`${name}: peak memory`, (run) => run.peakMiB, 'MiB'],
];

async function main(): Promise<void> {
  try {
    console.log(
      `making the exports (${ENTRIES} entries, a pass store of ${PASS_ENTRIES}) in ${folder}`,
    );
    const csv = writeCsv();
    const bitwarden = await writeBitwarden();
    const kdbx = writeKdbx();
    const { store, key } = writePassStore();
    const gpgFiles = encrypted(store);

    const csvOurs = ours(csv);
    const csvPeer = pythonCsv(csv);
    const bitwardenOurs = ours(bitwarden, { password: PASSWORD });
    const kdbxOurs = ours(kdbx, { password: PASSWORD });
    const kdbxPeer = theirs(['keepassxc-cli', 'export', '-q', kdbx], `${PASSWORD}\n`);
    const passOurs = ours(store, { keyPath: key, passphrase: PASSPHRASE });
    const sample = gpgFiles.slice(0, GPG_SAMPLE);
    const sampled = theirs(
      ['gpg', '--batch', '--yes', '--pinentry-mode', 'loopback', '--passphrase', PASSPHRASE].concat(
        ['--decrypt-files', ...sample],
      ),
      '',
      gnupg(),
      1,
    );
    const passPeer = { ...sampled, ms: (sampled.ms * gpgFiles.length) / sample.length };
    execFileSync('gpgconf', ['--kill', 'all'], { env: gnupg() });

    const csvResult = await runImport({ name: csv, bytes: new Uint8Array(readFileSync(csv)) });
    const existing = existingItems(ENTRIES);
    const summaryMs = median(
      Array.from({ length: sized(5, 1) }, () => {
        const start = performance.now();
        importSummary(csvResult, existing);
        return performance.now() - start;
      }),
    );
    const duplicates = importSummary(csvResult, existing).duplicates.length;
    const sliced = await slicedSummary(csvResult, existing);
    const saved = await savedPerSecond(csvResult);

    // The large export: about 110 bytes a row, 50 MB at its full size.
    const large = LARGE_ROWS > 0 ? writeCsv(LARGE_ROWS, 'large.csv', ' and a little more') : null;
    const largeOurs = large ? ours(large) : null;
    const largePeer = large ? pythonCsv(large) : null;
    const largePage = large
      ? // The chosen file, as the page holds it before it is read.
        await pageSide({ name: large, file: new Blob([readFileSync(large)]) }, existing)
      : null;

    console.log(
      `\nentries read: CSV ${csvOurs.items}, Bitwarden ${bitwardenOurs.items}, KDBX ${kdbxOurs.items}, pass ${passOurs.items}`,
    );
    const read = [csvOurs, bitwardenOurs, kdbxOurs].map((run) => run.items);
    if (read.some((items) => items !== ENTRIES) || passOurs.items !== PASS_ENTRIES)
      throw new Error(`an import read another number of entries than it was given`);
    console.log(
      `medians of ${RUNS} runs; ours: the reader in a process of its own, from the bytes to the ` +
        'entries (key derivation included); Python: inside the interpreter; keepassxc-cli and ' +
        'gpg: the whole command (start, key derivation, output)',
    );
    const widths = { label: 58, column: 12 };
    printRatioTable(
      rows(`CSV, ${count(ENTRIES)}`, 'Python csv'),
      csvOurs,
      csvPeer,
      widths,
      undefined,
      ['ours', 'peer'],
    );
    printRatioTable(
      rows(`KDBX 4, ${count(ENTRIES)}`, 'keepassxc-cli export'),
      kdbxOurs,
      kdbxPeer,
      widths,
      undefined,
      ['ours', 'peer'],
    );
    printRatioTable(
      rows(`pass, ${count(PASS_ENTRIES)}`, `gpg --decrypt-files, ${GPG_SAMPLE} scaled`),
      passOurs,
      passPeer,
      widths,
      undefined,
      ['ours', 'peer'],
    );
    console.log(
      `\nBitwarden (PBKDF2 600,000), ${count(ENTRIES)}: ${bitwardenOurs.ms.toFixed(0)} ms, peak ${bitwardenOurs.peakMiB.toFixed(0)} MiB`,
    );
    console.log(
      `importSummary of ${ENTRIES} entries against ${ENTRIES} items: ${summaryMs.toFixed(1)} ms (${duplicates} duplicates)`,
    );
    console.log(
      `saved to the reference service: ${saved.toFixed(0)} items/s (${SAVED} items, one request each)`,
    );
    console.log(
      `the same summary in slices, as the screen makes it: ${sliced.ms.toFixed(1)} ms, longest slice ${sliced.longestMs.toFixed(1)} ms`,
    );
    if (large && largeOurs && largePeer && largePage) {
      const mb = (statSync(large).size / 1e6).toFixed(1);
      if (largeOurs.items !== LARGE_ROWS) throw new Error('the large CSV lost entries');
      printRatioTable(
        rows(`CSV, ${count(LARGE_ROWS)} (${mb} MB)`, 'Python csv'),
        largeOurs,
        largePeer,
        widths,
        undefined,
        ['ours', 'peer'],
      );
      if (largePage.result.items.length !== LARGE_ROWS) throw new Error('the page lost entries');
      const { request, answer, summary, plan } = largePage.longest;
      const task = ({ ms, gcMs, gcKinds, waitMs }: LongestTask) =>
        `${ms.toFixed(1)} ms (collector ${gcMs.toFixed(1)} ms${gcKinds.length ? `, ${gcKinds.join('+')}` : ''}; ` +
        `waiting for a processor ${waitMs.toFixed(1)} ms)`;
      console.log(
        `on the page, read by a worker and previewed against ${ENTRIES} items, then planned: ` +
          `${largePage.ms.toFixed(0)} ms, ${largePage.slices} slices; longest task: ` +
          `posting the file ${task(request)}, taking a part of the answer in ` +
          `${task(answer)}, a slice of the preview ${task(summary)}, of the plan ` +
          `${task(plan)}; ${largePage.over50.length} of ${largePage.tasks} tasks over 50 ms, ` +
          `${largePage.over50Running} without the waits for a processor`,
      );
      for (const long of largePage.over50)
        console.log(`  over 50 ms: ${long.stage}, ${task(long)}`);
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

await main();
