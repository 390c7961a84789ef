/** One entry of the account's activity log, as the service lists it. */
export interface AuditLogEntry {
  id: string;
  /** ISO 8601 time the service recorded it. */
  at: string;
  /** Dotted event name, such as "login.failed". */
  action: string;
  detail?: Record<string, unknown>;
}

/** The wording of every known event; an unknown action is shown as itself. */
export const auditLabels: Readonly<Record<string, string>> = {
  'account.created': 'Account created',
  'totp.confirmed': 'Authenticator app set up',
  login: 'Signed in',
  'login.failed': 'Failed sign-in attempt',
  'password.changed': 'Password changed',
  'kit.issued': 'Emergency kit issued',
  'kit.deleted': 'Emergency kit withdrawn',
  'nominee.set': 'Nominated partner set',
  'nominee.removed': 'Nominated partner removed',
  'emergency.started': 'Emergency unlock started',
  'emergency.part_accepted': 'A key part was entered',
  'emergency.part_rejected': 'A key part was refused',
  'emergency.waiting': 'Emergency unlock: waiting period started',
  'emergency.released': 'Emergency access released',
  'emergency.cancelled': 'Emergency unlock cancelled',
  'emergency.expired': 'Emergency unlock expired unfinished',
  'emergency.claimed': 'Emergency access claimed',
  'emergency.inherited': 'Inherited vault added',
  'recovery.failed': 'Failed account recovery attempt',
  'recovery.password_reset': 'Password reset with the emergency kit',
  'vault.created': 'Vault created',
  'vault.renamed': 'Vault renamed',
  'vault.locked': 'Vault password set',
  'vault.lock_dropped': 'Vault password removed by a key change; set it again',
  'vault.lock_removed': 'Vault password removed',
  'vault.shared': 'Private vault made shared',
  'vault.member_added': 'Member added to a shared vault',
  'vault.member_removed': 'Member removed from a shared vault',
  'share.created': 'Folder shared',
  'share.revoked': 'Folder share revoked',
  'folder.deleted': 'Folder deleted',
  'file.added': 'File added',
  'file.deleted': 'File deleted',
  'device.added': 'Device added',
  'device.revoked': 'Device removed',
  'device.tokens_issued': 'Device signed in',
  'clip.sent': 'Sent to another device',
  'item.view': 'Item viewed',
  'item.copy': 'Item field copied',
  'item.fill': 'Item filled in',
  'item.send': 'Item field sent to another device',
  'item.export': 'Item exported',
};

/** The text of one entry. */
export function auditLabel({ action, detail }: Pick<AuditLogEntry, 'action' | 'detail'>): string {
  const label = Object.hasOwn(auditLabels, action) ? auditLabels[action]! : action;
  if (action === 'emergency.part_accepted' && detail?.x !== undefined && detail.x !== null) {
    return `${label} (part ${String(detail.x)})`;
  }
  if (
    action === 'emergency.waiting' &&
    detail?.releaseAt !== undefined &&
    detail.releaseAt !== null
  ) {
    const releaseAt = new Date(detail.releaseAt as string | number);
    if (!Number.isNaN(releaseAt.getTime())) return `${label} — releases ${releaseAt.toUTCString()}`;
  }
  return label;
}

const alarmingSteps = new Set([
  'emergency.started',
  'emergency.part_accepted',
  'emergency.waiting',
  'emergency.released',
  'emergency.claimed',
]);

/** Whether the row is shown as alarming: an emergency step under way, or any failure or refusal. */
export const isEmergencyEvent = ({ action }: Pick<AuditLogEntry, 'action'>): boolean =>
  alarmingSteps.has(action) || action.includes('failed') || action.includes('rejected');
