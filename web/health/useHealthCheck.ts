import { useEffect, useRef, useState } from 'preact/hooks';
import { useApp } from '../pageKit/AppContext';
import { navigate } from '../pageKit/router';
import { hostFetchWhole } from '../core/api';
import { errorMessage } from '../core/errors';
import {
  checkHealth,
  createBreachCheck,
  pruneHealth,
  totpSiteIndex,
  type CheckedRow,
  type HealthResult,
  type ScoreAll,
} from '../core/health';
import type { VaultClient } from '../core/vault';
import { folderOf, healthRows, isPasswordsVault } from '../passwords/passwords';
import { rangeOrigin } from './rangeService';
import { scoreInWorkers, startStrengthWorkers, type EarlyWorkers } from './scoreInWorkers';

export interface Progress {
  done: number;
  total: number | null;
}

/** What the check needs from outside, replaceable in tests. */
export interface HealthCheckSeams {
  /** Readies the estimating while the screen is open (answers how to stop that). */
  prepareScorer?(): () => void;
  /** Estimates the passwords' strength. */
  loadScorer(): Promise<ScoreAll>;
  loadSites(): Promise<Parameters<typeof totpSiteIndex>[0]>;
  fetch(input: string, init?: RequestInit): Promise<Response>;
  rangeOrigin(): string;
}

/** The workers started when the screen opened, until a check takes them. */
let earlyWorkers: EarlyWorkers | null = null;

export const defaultSeams: HealthCheckSeams = {
  // Loading and ranking the dictionaries takes each worker a second or more:
  // done while the person looks at the screen, not after the click.
  prepareScorer: () => {
    const early = startStrengthWorkers();
    earlyWorkers = early;
    return () => {
      early.stop();
      if (earlyWorkers === early) earlyWorkers = null;
    };
  },
  loadScorer: () => Promise.resolve(scoreInWorkers({ early: earlyWorkers ?? undefined })),
  loadSites: () => import('./totpSites').then((m) => m.totpSites),
  fetch: (input, init) => hostFetchWhole(input, init ?? {}),
  rangeOrigin: () => rangeOrigin(),
};

/** The ids of the items the client can show now. */
function existingIds(client: VaultClient): Set<string> {
  return new Set(
    client
      .search('', { touch: false })
      .filter((item) => !item.error)
      .map((item) => item.id),
  );
}

/** Runs the check, keeps its result in the application context and opens its items. */
export function useHealthCheck(seams: HealthCheckSeams = defaultSeams) {
  const app = useApp();
  const { policy, health, setHealth, syncTick, lockTick } = app;
  const [client, setClient] = useState<VaultClient | null>(null);
  const [breaches, setBreaches] = useState(true);
  const [progress, setProgress] = useState<Progress | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const latest = useRef(health);
  latest.current = health;

  useEffect(() => seams.prepareScorer?.(), [seams]);

  useEffect(() => {
    let current = true;
    app
      .passwords()
      .then((opened) => current && setClient(opened))
      .catch((error: unknown) => current && setProblem(errorMessage(error, app)));
    return () => {
      current = false;
    };
  }, [app.passwords]);

  // Items deleted or closed since the check leave its result.
  useEffect(() => {
    const result = latest.current;
    if (!client || !result) return;
    const pruned = pruneHealth(result, existingIds(client));
    if (pruned !== result) setHealth(pruned);
  }, [client, syncTick, lockTick, health]);

  async function run() {
    if (!client || progress) return;
    setProblem(null);
    setProgress({ done: 0, total: null });
    try {
      const [scoreAll, sites] = await Promise.all([seams.loadScorer(), seams.loadSites()]);
      await client.sync().catch(() => undefined);
      const rows = healthRows(client);
      const pwned =
        policy.hibp && breaches
          ? createBreachCheck({ fetch: seams.fetch, base: seams.rangeOrigin() })
          : undefined;
      const report = await checkHealth(rows, {
        scoreAll,
        pwned,
        totpSites: totpSiteIndex(sites),
        minLength: policy.minLength,
        onProgress: (done, total) => setProgress({ done, total }),
      });
      const checked: Record<string, CheckedRow> = {};
      for (const row of rows) {
        if (row.value.type !== 'login') continue;
        checked[row.id] = {
          id: row.id,
          folderId: row.folderId,
          value: row.value,
          place: row.place,
        };
      }
      setHealth({ ...report, rows: checked, at: Date.now() });
    } catch (error) {
      setProblem(errorMessage(error, app));
    } finally {
      setProgress(null);
    }
  }

  /** Its vault page when it lies in another vault than "Passwords", else the passwords screen. */
  function open(row: CheckedRow) {
    const vaultId = client ? folderOf(client, row.folderId)?.vaultId : null;
    const vault = vaultId ? client?.vaults.find((candidate) => candidate.id === vaultId) : null;
    if (vault && !isPasswordsVault(vault)) {
      const query = new URLSearchParams({ vault: vault.id, folder: row.folderId, item: row.id });
      navigate(`/vault?${query.toString()}`);
      return;
    }
    const result: HealthResult | null = latest.current;
    if (result) setHealth({ ...result, focus: row.id });
    navigate('/passwords');
  }

  return {
    ready: client !== null,
    hibp: policy.hibp,
    breaches,
    setBreaches,
    progress,
    problem,
    result: health,
    run,
    open,
  };
}
