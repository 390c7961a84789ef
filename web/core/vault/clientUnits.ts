import { cachePrefixes, type Cache } from '../cache';
import { CryptoError, unlockVaultKey, type Bytes, type KdfOptions } from '../crypto';
import type { OpenAnswer, UnitLocks, UnitProof } from '../locks';
import type { VaultRecord } from '../sync';
import type { ClientView } from './clientView';

export interface OpenUnitProof {
  vmk?: Bytes;
  password?: string;
}

export interface ClientUnitsOptions {
  cache: Cache;
  view: ClientView;
  locks: UnitLocks;
  /** Vault id → key of vaults whose password was entered. */
  vaultKeys: Map<string, Bytes>;
  /** Options of the vault-password key derivation. */
  kdfOptions?: KdfOptions;
  changed: () => void;
}

/** Opening and closing units: the proof a unit asks for (a vault password for a locked vault), and lock times. */
export function createClientUnits({
  cache,
  view,
  locks,
  vaultKeys,
  kdfOptions,
  changed,
}: ClientUnitsOptions) {
  async function afterUnitChange(): Promise<void> {
    await view.build();
    changed();
  }

  return {
    async openUnit(id: string, proof: OpenUnitProof): Promise<OpenAnswer> {
      const record = view.units.some((unit) => unit.id === id)
        ? await cache.get<VaultRecord>(cachePrefixes.vault + id)
        : undefined;
      let checked: UnitProof = { ...(proof.vmk ? { vmk: proof.vmk } : {}) };
      if (record?.locked) {
        checked = {};
        if (typeof proof.password === 'string') {
          try {
            const vaultKey = await unlockVaultKey(
              record.keyWrapped,
              record.lockKdf!,
              proof.password,
              kdfOptions,
            );
            vaultKeys.set(id, vaultKey);
            checked = { vaultKey };
          } catch (error) {
            if (!(error instanceof CryptoError && error.code === 'UNWRAP_FAILED')) throw error;
            checked = { wrongPassword: true };
          }
        }
      }
      const answer = locks.open(id, checked);
      if (answer.ok) {
        view.armAllClosed();
        await afterUnitChange();
      } else if (answer.lockAll) {
        vaultKeys.clear();
        view.armAllClosed();
        await afterUnitChange();
      }
      return answer;
    },
    vaultKey: (vaultId: string): Bytes | undefined => vaultKeys.get(vaultId),
    async closeUnit(id: string): Promise<void> {
      locks.close(id);
      vaultKeys.delete(id);
      await afterUnitChange();
    },
    async lockTick(): Promise<{ closed: string[]; allClosed: boolean }> {
      const ticked = locks.tick();
      if (ticked.closed.length > 0) {
        for (const id of ticked.closed) vaultKeys.delete(id);
        await afterUnitChange();
      }
      return ticked;
    },
  };
}
