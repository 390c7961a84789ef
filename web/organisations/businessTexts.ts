// The sentences of the business screen, apart from the screen so that their
// plurals and joins are tested on their own.
import { formatDateTime } from '../core/dates';
import {
  policyBounds,
  type CertifyResult,
  type OffboardResult,
  type PolicyProblem,
  type PolicyRules,
  type TeamActivityEntry,
} from '../core/organisations';

/** Entries of the team activity per page; a full page means there may be older ones. */
export const ACTIVITY_PAGE = 200;

export const hasOlder = (page: readonly unknown[]): boolean => page.length >= ACTIVITY_PAGE;

const plural = (count: number, one: string, many: string): string => (count === 1 ? one : many);

export function offboardedNotice(email: string, result: Omit<OffboardResult, 'failed'>): string {
  const parts = [
    `${email} was offboarded and ${result.devices} ${plural(result.devices, 'device', 'devices')} removed.`,
  ];
  if (result.rekeyed > 0)
    parts.push(
      result.rekeyed === 1
        ? '1 folder or vault you own now has a new key.'
        : `${result.rekeyed} folders or vaults you own now have a new key.`,
    );
  if (result.leftToOwners > 0)
    parts.push(
      `${result.leftToOwners} shared by other people should be re-locked by whoever shares ${plural(result.leftToOwners, 'it', 'them')}, from the Share panel.`,
    );
  return parts.join(' ');
}

export const failedRekeysProblem = (email: string, names: readonly string[]): string =>
  `These could not be given a new key, so ${email} may still be able to open what is written to them: ${names.join(', ')}.`;

export const allRekeyedNotice = (email: string): string =>
  `Everything ${email} had that you own now has a new key.`;

export const certifyLabel = (count: number): string =>
  `Certify ${count} ${plural(count, 'member', 'members')}`;

export function certifiedNotice(result: CertifyResult): string {
  const parts = [`Certified ${result.certified}.`];
  if (result.waiting.length)
    parts.push(`Waiting for ${result.waiting.join(', ')} to sign in once.`);
  if (result.refused.length)
    parts.push(
      `Refused ${result.refused.join(', ')}: their key is not the one seen before. Compare safety codes with them first.`,
    );
  return parts.join(' ');
}

/** After a group member's removal or a group's deletion; nothing when no folder lost access. */
export function accessRemovedNotice(folders: number): string | null {
  if (folders === 0) return null;
  return folders === 1
    ? 'Access to 1 shared folder was removed. Whoever shares it can re-lock it with a new key from the folder’s Share panel.'
    : `Access to ${folders} shared folders was removed. Whoever shares them can re-lock them with a new key from the folder’s Share panel.`;
}

export const policyStatus = (source: string, version: number): string =>
  source === 'none' ? 'None set yet.' : `Version ${version}.`;

/** The problem code with its first "_" written as a space. */
export const policyProblem = (problem: PolicyProblem): string =>
  `The policy Tessalock served could not be trusted (${problem.replace('_', ' ')}); the last good one applies.`;

/** The policy form: numbers as typed, so that a field can be emptied. */
export interface PolicyForm {
  minLength: string;
  minWords: string;
  requireClasses: PolicyRules['requireClasses'];
  clipClearSeconds: string;
  masterPasswordMinScore: string;
  hibp: boolean;
  exportAllowed: boolean;
  maxDevices: string;
}

export const policyForm = (policy: PolicyRules): PolicyForm => ({
  minLength: String(policy.minLength),
  minWords: String(policy.minWords),
  requireClasses: [...policy.requireClasses],
  clipClearSeconds: String(policy.clipClearSeconds),
  masterPasswordMinScore: String(policy.masterPasswordMinScore),
  hibp: policy.hibp,
  exportAllowed: policy.exportAllowed,
  maxDevices: policy.maxDevices === null ? '' : String(policy.maxDevices),
});

const whole = (text: string): number => (text.trim() === '' ? 0 : Number(text));

/** The edited policy: an emptied number counts as 0, an emptied device limit as no limit. */
export const policyFromForm = (form: PolicyForm): PolicyRules => ({
  minLength: whole(form.minLength),
  minWords: whole(form.minWords),
  requireClasses: form.requireClasses,
  clipClearSeconds: whole(form.clipClearSeconds),
  masterPasswordMinScore: whole(form.masterPasswordMinScore),
  hibp: form.hibp,
  exportAllowed: form.exportAllowed,
  maxDevices: form.maxDevices.trim() === '' ? null : Number(form.maxDevices),
});

export const policyLimits = policyBounds;

const actionLabels: Record<string, string> = {
  'item.view': 'viewed',
  'item.copy': 'copied',
  'item.fill': 'filled',
  'item.send': 'sent to a device',
  'item.export': 'exported',
};

/** "<client time> (received <server time>): <actor> <action> [the <field> of ]item <id>" */
export function activityLine(
  entry: TeamActivityEntry,
  emails: ReadonlyMap<string, string>,
): string {
  const received = formatDateTime(entry.at);
  const at = formatDateTime(entry.detail.clientAt) || received;
  const actor = emails.get(entry.actorId) ?? 'a former member';
  const action = actionLabels[entry.action] ?? entry.action;
  const field = entry.detail.field ? `the ${entry.detail.field} of ` : '';
  const item = (entry.detail.itemId ?? '').slice(0, 8);
  return `${at} (received ${received}): ${actor} ${action} ${field}item ${item}`;
}
