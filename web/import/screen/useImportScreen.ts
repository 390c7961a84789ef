import { useEffect, useRef, useState } from 'preact/hooks';
import { useApp } from '../../pageKit/AppContext';
import { errorMessage } from '../../core/errors';
import { useOpenedPasswords } from '../../passwords/useOpenedPasswords';
import { passFiles } from '../passFiles';
import type { ImportRequest, PassFile, ReadExport } from '../protocol';
import {
  importWorkerSession,
  type ImportWorkerLike,
  type ImportWorkerSession,
} from '../runImportWorker';
import { saveImported } from '../save/saveImported';
import { importSummaryInSlices, plannedItemsInSlices, type ImportPreview } from '../summary';
import { chooseTarget, offeredVaults, rememberedList, writableLists } from './importTarget';
import { importErrorText } from '../texts';
import { noGpgFiles, partialFailure, type DoneSummary } from './screenTexts';

/** How often the open vault units are kept from locking while an export is under review. */
export const keepAliveMs = 15_000;

export type ImportSource =
  { kind: 'file'; name: string; file: Blob } | { kind: 'pass'; name: string; files: PassFile[] };

export interface ImportScreenOptions {
  /** Starts the import worker (tests hand in their own). */
  makeWorker?: () => ImportWorkerLike;
  /** Writes the planned items (tests hand in their own). */
  save?: typeof saveImported;
}

const bytesOf = async (file: Blob): Promise<Uint8Array> => new Uint8Array(await file.arrayBuffer());

const wipe = (bytes: Uint8Array | null) => bytes?.fill(0);

/** The import screen's state and what its controls do. */
export function useImportScreen({ makeWorker, save = saveImported }: ImportScreenOptions = {}) {
  const app = useApp();
  const { client, opening } = useOpenedPasswords(app);
  const [source, setSource] = useState<ImportSource | null>(null);
  const [secret, setSecret] = useState('');
  const [keyFile, setKeyFile] = useState<Uint8Array | null>(null);
  const [gpgKey, setGpgKey] = useState<Uint8Array | null>(null);
  const [unlockShown, setUnlockShown] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [parsed, setParsed] = useState<{ result: ReadExport; preview: ImportPreview } | null>(null);
  const [skipDuplicates, setSkipDuplicates] = useState(true);
  const [vaultId, setVaultId] = useState('');
  const [listId, setListId] = useState('');
  const [progress, setProgress] = useState<{ n: number; of: number } | null>(null);
  /** How far the search for duplicates has come, while a read file is being checked. */
  const [checking, setChecking] = useState<{ n: number; of: number } | null>(null);
  /** The worker of the import under way, kept while its file may be opened again. */
  const reader = useRef<ImportWorkerSession | null>(null);
  const stopReader = () => {
    reader.current?.close();
    reader.current = null;
  };
  useEffect(() => stopReader, []);
  const [done, setDone] = useState<DoneSummary | null>(null);
  const generation = useRef(0);
  // The latest secrets, for clearing from callbacks that outlive a render.
  const secrets = useRef({ keyFile, gpgKey });
  secrets.current = { keyFile, gpgKey };

  const touchUnits = () => {
    if (!client) return;
    for (const id of client.locks.openIds()) client.locks.touch(id);
  };

  const keepingAlive = (busy || parsed !== null) && client !== null;
  useEffect(() => {
    if (!keepingAlive) return;
    touchUnits();
    const timer = setInterval(touchUnits, keepAliveMs);
    return () => {
      clearInterval(timer);
      touchUnits();
    };
  }, [keepingAlive, client]);

  const clearSecrets = () => {
    wipe(secrets.current.keyFile);
    wipe(secrets.current.gpgKey);
    setSecret('');
    setKeyFile(null);
    setGpgKey(null);
  };

  async function open(chosen: ImportSource, unlock: Partial<ImportRequest> = {}) {
    const mine = ++generation.current;
    setProblem(null);
    setBusy(true);
    const request: ImportRequest =
      chosen.kind === 'pass'
        ? { format: 'pass', files: chosen.files, ...unlock }
        : { name: chosen.name, file: chosen.file, ...unlock };
    reader.current ??= importWorkerSession(makeWorker ? { makeWorker } : {});
    const answer = await reader.current.run(request);
    if (generation.current !== mine) return;
    if (!answer.ok) {
      const pass = chosen.kind === 'pass';
      const asks =
        answer.code === 'needs_password' ||
        answer.code === 'wrong_password' ||
        (pass && answer.code === 'no_key');
      setUnlockShown(asks || pass);
      setProblem(importErrorText(answer.code));
      if (!pass && !asks) {
        // This file will not be opened again: its worker goes with it.
        stopReader();
        setSource(null);
      }
    } else if (client) {
      stopReader();
      clearSecrets();
      const preview = await summarise(answer.result);
      if (generation.current !== mine) return;
      setUnlockShown(false);
      setParsed({ result: answer.result, preview });
      const target = chooseTarget(client, vaultId, rememberedList());
      setVaultId(target.vaultId);
      setListId(target.listId);
    }
    setBusy(false);
  }

  /** The preview of a read file, worked out a slice at a time with its progress shown. */
  async function summarise(result: ReadExport): Promise<ImportPreview> {
    setChecking({ n: 0, of: result.items.length });
    try {
      return await importSummaryInSlices(result, client!.items(), {
        onProgress: (n, of) => setChecking({ n, of }),
      });
    } finally {
      setChecking(null);
    }
  }

  async function chooseFile(file: File) {
    // The worker reads the file: it is kept as it is, for opening again with a password.
    const chosen: ImportSource = { kind: 'file', name: file.name, file };
    setSource(chosen);
    await open(chosen);
  }

  async function choosePassFolder(files: ArrayLike<File>) {
    const found = await passFiles(Array.from(files));
    if (found.length === 0) {
      setProblem(noGpgFiles);
      return;
    }
    setSource({ kind: 'pass', name: `${found.length} entries`, files: found });
    setUnlockShown(true);
    setProblem(null);
  }

  async function chooseKeyFile(file: File) {
    wipe(secrets.current.keyFile);
    setKeyFile(await bytesOf(file));
  }

  async function chooseGpgKey(file: File) {
    wipe(secrets.current.gpgKey);
    setGpgKey(await bytesOf(file));
  }

  async function unlock() {
    if (!source) return;
    const typed =
      secret === '' ? {} : source.kind === 'pass' ? { passphrase: secret } : { password: secret };
    const fields: Partial<ImportRequest> =
      source.kind === 'pass'
        ? { privateKey: gpgKey ? new TextDecoder().decode(gpgKey) : '', ...typed }
        : { ...typed, ...(keyFile ? { keyFile } : {}) };
    await open(source, fields);
  }

  async function importNow() {
    if (!client || !parsed) return;
    const vault = offeredVaults(client).find((one) => one.id === vaultId);
    if (!vault) return;
    const folders = writableLists(client, vault.id);
    const target = (listId && folders.find((folder) => folder.id === listId)) || null;
    const mine = generation.current;
    setProblem(null);
    setBusy(true);
    const plan = await plannedItemsInSlices(parsed.result, parsed.preview, { skipDuplicates });
    // Cancel meanwhile keeps the screen on the choice.
    if (generation.current !== mine) return;
    setProgress({ n: 0, of: plan.items.length });
    let failed = false;
    try {
      const outcome = await save(app.http, {
        vault: { ...vault, readOnly: false },
        folders,
        items: plan.items,
        target,
        onProgress: (n: number, of: number) => {
          setProgress({ n, of });
          touchUnits();
        },
      });
      setDone({
        saved: outcome.saved,
        folders: outcome.folders,
        vault: vault.name,
        skipped: plan.skippedDuplicates,
      });
      setParsed(null);
      setSource(null);
    } catch (failure) {
      failed = true;
      const saved = (failure as { saved?: unknown }).saved;
      setProblem(
        partialFailure(
          typeof saved === 'number' ? saved : 0,
          plan.items.length,
          errorMessage(failure, app),
        ),
      );
    }
    setBusy(false);
    setProgress(null);
    await client.sync().catch(() => {});
    // Cancel meanwhile keeps the screen on the choice.
    if (failed && generation.current === mine) {
      const preview = await summarise(parsed.result);
      if (generation.current === mine) setParsed({ result: parsed.result, preview });
    }
  }

  /** Cancel and "Import another": back to the choice, anything in flight dropped. */
  function reset() {
    generation.current++;
    stopReader();
    setChecking(null);
    setBusy(false);
    setSource(null);
    setParsed(null);
    setDone(null);
    setProblem(null);
    setUnlockShown(false);
    setProgress(null);
    clearSecrets();
  }

  const chooseVault = (id: string) => {
    setVaultId(id);
    setListId('');
  };

  return {
    client,
    problem: problem ?? opening,
    source,
    secret,
    setSecret,
    keyFile,
    gpgKey,
    unlockShown,
    busy,
    parsed,
    skipDuplicates,
    setSkipDuplicates,
    vaultId,
    chooseVault,
    listId,
    setListId,
    progress,
    checking,
    done,
    chooseFile,
    choosePassFolder,
    chooseKeyFile,
    chooseGpgKey,
    unlock,
    importNow,
    reset,
  };
}

export type ImportScreenModel = ReturnType<typeof useImportScreen>;
