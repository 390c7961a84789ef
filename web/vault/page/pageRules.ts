import { folderPathName, moveTargets } from '../../core/folders';
import type { IconName } from '../../ui/Icon';
import type { PageFolder, PageVault } from './seams';

/** The unit of the folders other people share with the user. */
export const incomingUnit: Readonly<PageVault> = Object.freeze({
  id: 'shared-with-me',
  kind: 'incoming',
  role: 'member',
  keyVersion: 0,
  key: null,
  name: 'Shared with me',
  readOnly: false,
});

export const isIncoming = (unit: { kind: string }): boolean => unit.kind === 'incoming';

/** The id under which the unit's lock is kept. */
export const unitIdOf = (unit: { id: string; kind: string }): string =>
  isIncoming(unit) ? 'shared' : unit.id;

/** An own vault the user may change (not the incoming unit, not inherited). */
export const ownWritable = (unit: PageVault): boolean => !unit.readOnly && !isIncoming(unit);

/** The personal vaults of the passwords and codes screens, which the page does not show. */
const moduleVaultNames = new Set(['Passwords', 'Codes']);
export const isModuleVault = (vault: PageVault): boolean =>
  vault.kind === 'personal' && moduleVaultNames.has(vault.name);

/** Whether a name passes the home screen's search text. */
export function matchesSearch(name: string, query: string): boolean {
  const wanted = query.trim().toLowerCase();
  return !wanted || name.toLowerCase().includes(wanted);
}

/** Vaults shown on the home screen for a search text. */
export function shownVaults(vaults: readonly PageVault[], query: string): PageVault[] {
  return vaults.filter((vault) => !isModuleVault(vault) && matchesSearch(vault.name, query));
}

/** Writable vaults whose unit is in `closedIds` lose their key and are marked closed. */
export function markClosed(vaults: readonly PageVault[], closedIds: ReadonlySet<string>) {
  return vaults.map((vault) =>
    !vault.readOnly && vault.key && closedIds.has(vault.id)
      ? { ...vault, key: null, closed: true }
      : vault,
  );
}

/** Whether what the user reaches through the folder is read-only. */
export const folderReadOnly = (folder: PageFolder): boolean =>
  folder.readOnly || folder.access === 'read';
export const folderFillOnly = (folder: PageFolder): boolean =>
  !!folder.fillOnly || folder.access === 'fill';

export type MenuAction =
  | 'lock'
  | 'picture'
  | 'lockSettings'
  | 'members'
  | 'destruct'
  | 'password'
  | 'rename'
  | 'share'
  | 'delete'
  | 'export';

export interface MenuPlan {
  action: MenuAction;
  label: string;
  icon: IconName;
  danger?: boolean;
  disabled?: boolean;
  title?: string;
}

export const onlyPrivateVault =
  'Your only private vault stays private. Make another vault to share whole, or share a folder from this one.';

export interface MenuContext {
  /** The passwords-module client is there. */
  client: boolean;
  /** Own personal vaults, the module vaults not counted. */
  personalCount: number;
  exportAllowed: boolean;
  /** Which of the features behind entries are there. */
  has: Partial<
    Record<'members' | 'destruct' | 'password' | 'share' | 'delete' | 'export', boolean>
  >;
}

/** The entries of the vault menu, in their order, each only under its condition. */
export function vaultMenu(unit: PageVault, context: MenuContext): MenuPlan[] {
  const writable = !unit.readOnly;
  const incoming = isIncoming(unit);
  const owner = unit.role === 'owner' && ownWritable(unit);
  const plan: (MenuPlan | false)[] = [
    writable && context.client && { action: 'lock', label: `Lock ${unit.name}`, icon: 'lock' },
    writable && !incoming && { action: 'picture', label: 'Change picture', icon: 'image' },
    writable && context.client && { action: 'lockSettings', label: 'Lock settings', icon: 'clock' },
    unit.kind === 'shared' &&
      !!context.has.members && { action: 'members', label: 'Members', icon: 'users' },
    writable &&
      unit.kind === 'personal' &&
      !!context.has.destruct && { action: 'destruct', label: 'Self-destruct', icon: 'flame' },
    writable &&
      !incoming &&
      !!context.has.password && { action: 'password', label: 'Vault password', icon: 'key' },
    owner && { action: 'rename', label: 'Rename vault', icon: 'edit' },
    owner &&
      unit.kind === 'personal' &&
      !!context.has.share && {
        action: 'share',
        label: 'Share this vault',
        icon: 'share',
        ...(context.personalCount < 2 ? { disabled: true, title: onlyPrivateVault } : {}),
      },
    owner &&
      (unit.kind === 'personal' || !!unit.createdByMe) &&
      !!context.has.delete && {
        action: 'delete',
        label: 'Delete vault',
        icon: 'trash',
        danger: true,
      },
    !incoming &&
      context.exportAllowed &&
      !!context.has.export && { action: 'export', label: 'Export', icon: 'download' },
  ];
  return plan.filter((entry): entry is MenuPlan => !!entry);
}

/** "Moved 1 item to …" / "Moved 3 items to …"; nothing moved, no notice. */
export function movedNotice(count: number, folderName: string): string | null {
  if (count === 0) return null;
  return `Moved ${count} ${count === 1 ? 'item' : 'items'} to ${folderName}.`;
}

/** The progress line of an upload; `share` is 0..1 once bytes are going. */
export function uploadText(name: string, index: number, count: number, share?: number): string {
  const base = count > 1 ? `Uploading ${name} (${index + 1} of ${count})…` : `Uploading ${name}…`;
  return share === undefined ? base : `Uploading ${name}… ${Math.round(share * 100)}%`;
}

/** The context menu at the pointer, kept inside the window. */
export function menuPlacement(
  at: { x: number; y: number },
  window: { width: number; height: number },
): { x: number; y: number } {
  return {
    x: Math.max(0, Math.min(at.x, window.width - 200)),
    y: Math.max(0, Math.min(at.y, window.height - 60)),
  };
}

export interface Choice {
  id: string | null;
  name: string;
}

/** Where a new list or folder may go: the top, or a writable folder with its key. */
export function parentChoices(folders: readonly PageFolder[]): Choice[] {
  return [
    { id: null, name: 'Top level' },
    ...folders
      .filter((folder) => folder.key != null && !folderReadOnly(folder))
      .map((folder) => ({ id: folder.id, name: folderPathName(folders, folder.id) }))
      .sort((a, b) => a.name.localeCompare(b.name)),
  ];
}

/** Where a folder may move: the top and its move targets, each by its path. */
export function moveChoices(folders: readonly PageFolder[], id: string): Choice[] {
  return [
    { id: null, name: 'Top level' },
    ...moveTargets(folders, id).map((folder) => ({
      id: folder.id,
      name: folderPathName(folders, folder.id),
    })),
  ];
}

/** Whether "Move" is offered: the folder has a parent or somewhere to go. */
export function canMove(folders: readonly PageFolder[], folder: PageFolder): boolean {
  return !!folder.parentId || moveTargets(folders, folder.id).length > 0;
}

export const hasSublists = (folders: readonly PageFolder[], folder: PageFolder): boolean =>
  folders.some((other) => other.parentId === folder.id && other.id !== folder.id);

/** "This vault is destroyed at …" while a self-destruct is pending. */
export const destructNotice = (at: string): string =>
  `This vault is destroyed at ${new Date(at).toLocaleString()}. `;

/** The notice over a folder someone shares with the user. */
export function sharedWithYou(folder: PageFolder): string {
  const who = folder.sharedBy || 'a former member';
  return `Shared with you by ${who}${folderReadOnly(folder) ? ', to read' : ''}.`;
}
