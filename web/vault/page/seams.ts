import type { ComponentChildren } from 'preact';
import type { Session } from '../../core/account';
import type { ServiceClient } from '../../core/api';
import type { FolderKind } from '../../core/crypto';
import type { OpsFolder, OpsVault, SavedItem } from '../../core/operations';
import type { Attachment } from '../attachments/previews';

/** What a folder carries when someone shares it with the user. */
export interface PageFolder extends OpsFolder {
  access?: 'read' | 'write' | 'fill';
  fillOnly?: boolean;
  /** The folder is shared with the user (or by the user with others). */
  shared?: boolean;
  /** E-mail of whoever shared it; null when that person is no longer a member. */
  sharedBy?: string | null;
}

/** A vault as the page lists it. */
export interface PageVault extends OpsVault {
  /** Set by the page while the unit is closed (the key is then null). */
  closed?: boolean;
  /** Inherited vaults: whose they were. */
  ownerEmail?: string;
}

/** The vaults of one person whose vaults the user inherited; every vault is read-only. */
export interface InheritedGroup {
  ownerId: string;
  ownerEmail: string;
  vaults: PageVault[];
}

/** What the seams' operations need: the page's client and the signed-in session. */
export interface SeamContext {
  http: ServiceClient;
  session: Session;
}

/** The result of making a sublist that is shared with the parent's people. */
export interface SubfolderResult {
  folder: PageFolder;
  /** Names (e-mails) of people whose key changed: the sublist was not shared with them. */
  skipped: string[];
  /** Some people see the parent through a group, which the sublist does not reach yet. */
  viaGroup: boolean;
  /** The message of a failure to share it (the sublist itself was made). */
  error?: string | null;
}

/** What a panel of the detail pane may ask of the page. */
export interface PanelHost {
  vault: PageVault;
  folder: PageFolder | null;
  /** Every folder of the open unit. */
  folders: PageFolder[];
  close(): void;
  /** An action of the page is running. */
  busy: boolean;
  /** Runs an action as the page runs its own: busy, lock touch, failure shown. */
  run<T>(action: () => Promise<T>): Promise<T | undefined>;
  /** The vault changed (password set or removed, self-destruct time…). */
  replaced(vault: PageVault): void;
  /** The vault was deleted: the page drops it and goes home. */
  deleted(): void;
  /** A member was removed and the vault re-keyed: reopened at the same folder, members panel again. */
  rekeyed(vault: PageVault): void;
  /** Folders given new keys (a share was revoked): they replace the page's copies. */
  foldersRekeyed(folders: PageFolder[]): void;
  /** The sharing notice of the vault view; null clears it. */
  notice(text: string | null): void;
}

export type Panel = (host: PanelHost) => ComponentChildren;

/** What a document folder view gets from the page. */
export interface DocumentHost {
  folder: PageFolder;
  readOnly: boolean;
  run<T>(action: () => Promise<T>): Promise<T | undefined>;
  /** Uploads files one after the other, showing the page's progress text; `each` reports 0..1. */
  upload(
    files: readonly File[],
    each: (file: File, progress: (share: number) => void) => Promise<unknown>,
  ): Promise<void>;
  /** Uploads a new version of a document, with the same progress text. */
  uploadVersion(
    file: File,
    each: (file: File, progress: (share: number) => void) => Promise<unknown>,
  ): Promise<void>;
  /** Saves bytes under the file's name and type. */
  download(name: string, type: string, bytes: Uint8Array): Promise<unknown>;
  /** Every folder of the open unit. */
  folders?: readonly PageFolder[];
  /** The items of the folder, and how to change the page's list of them. */
  items?: readonly SavedItem[];
  setItems?(update: (old: SavedItem[]) => SavedItem[]): void;
  busy?: boolean;
  openFolder?(folder: PageFolder): void;
  /** Starts a new subfolder draft; absent where the user cannot make folders. */
  newSubfolder?(): void;
  /** The folder was changed (its versions kept): it replaces the page's copy. */
  folderChanged?(folder: PageFolder): void;
  /** Opens the media player on a file of the folder. */
  play?(file: Attachment): void;
}

/**
 * Where later parts of the page plug in. Each is absent until its part is
 * built; the page then shows nothing for it rather than a stand-in.
 */
export interface VaultPageSeams {
  /** The "Shared with me" unit: the folders other people share with the user. */
  incoming?: {
    listFolders(context: SeamContext): Promise<PageFolder[]>;
  };
  sharing?: {
    /** "Make it shared": turns a personal vault into a shared one; answers it as it is now. */
    convert?(context: SeamContext, vault: PageVault): Promise<PageVault>;
    /** "Add" under a parent: makes the sublist and shares it with the parent's people. */
    createSubfolder?(
      context: SeamContext,
      vault: PageVault,
      parent: PageFolder,
      name: string,
      kind: FolderKind,
    ): Promise<SubfolderResult>;
    /** The sharing panel of a folder ("Share" in the folder head, vault owners). */
    sharePanel?: (folder: PageFolder) => Panel;
    /** The safety-code panel for a person. */
    safetyCode?: (email: string) => Panel;
  };
  /** Vaults inherited from someone, read-only, and copying out of them. */
  inherited?: {
    load(context: SeamContext): Promise<InheritedGroup[]>;
    /** Copies an item with its files into a folder of another vault. */
    copyItemInto?(
      context: SeamContext,
      item: SavedItem,
      from: PageFolder,
      to: PageFolder,
    ): Promise<SavedItem>;
  };
  /** The notice of a personal vault without an emergency kit (shown in own writable personal vaults). */
  kitNotice?: (vault: PageVault) => ComponentChildren;
  /** Asked once while the page loads: whether an emergency kit exists, for the notice above. */
  kitCheck?: (context: SeamContext) => Promise<unknown>;
  /** The panels of the vault menu; an entry is offered only when its panel is here. */
  adminPanels?: {
    members?: Panel;
    destruct?: Panel;
    password?: Panel;
    delete?: Panel;
    /** "Export" runs at once, without a panel. */
    export?: (context: SeamContext, vault: PageVault) => Promise<unknown>;
  };
  /** The view of a document folder, in place of the item list. */
  documentFolder?: (host: DocumentHost) => ComponentChildren;
  /** Run after a new personal vault is made, before it is shown (its checklist folders). */
  afterPersonalVault?: (context: SeamContext, vault: OpsVault) => unknown;
}

export const noSeams: VaultPageSeams = Object.freeze({});
