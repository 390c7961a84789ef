import type { ComponentChildren } from 'preact';
import type { OpsFolder, OpsVault } from '../../core/operations';

/**
 * Where later parts of the page plug in. Each is absent until its part is
 * built; the page then shows nothing for it rather than a stand-in.
 */
export interface VaultPageSeams {
  /** The "Shared with me" tile and unit, and the sharing panels. */
  incoming?: { tile(open: () => void): ComponentChildren };
  sharing?: { folderHead(folder: OpsFolder): ComponentChildren };
  /** Vaults inherited from someone, read-only, and copying out of them. */
  inherited?: { tiles(): ComponentChildren };
  /** The notice of a personal vault without an emergency kit. */
  kitNotice?: (vault: OpsVault) => ComponentChildren;
  /** Members, delete, self-destruct and vault-password panels. */
  adminPanels?: (vault: OpsVault) => ComponentChildren;
  /** The view of a document folder, in place of the item list. */
  documentFolder?: (folder: OpsFolder) => ComponentChildren;
  /** Run after a new personal vault is made, before it is shown (its checklist folders). */
  afterPersonalVault?: (vault: OpsVault) => unknown;
}

export const noSeams: VaultPageSeams = Object.freeze({});
