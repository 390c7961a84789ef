import type { ImportAnswerCode } from './protocol';

export const importErrorTexts: Record<ImportAnswerCode, string> = {
  unknown_format:
    'Tessalock does not recognise this file. It reads CSV exports (Chrome, Firefox, Edge, Brave, Bitwarden, LastPass, 1Password, KeePassXC), Bitwarden JSON, 1Password .1pux, KeePass .kdbx and a pass folder.',
  bad_file: 'This file looks damaged, or is not what its name says.',
  needs_password: 'This export is protected. Enter the password it was saved with.',
  wrong_password: 'That password (or key file) does not open this export. Try again.',
  unsupported:
    "This export uses something Tessalock cannot open yet (for example KeePass's Twofish cipher). Export it again with the default settings.",
  account_restricted:
    'This Bitwarden export is locked to your Bitwarden account, and only Bitwarden can open it. Export again and choose "Password protected" instead.',
  no_key:
    'None of these entries is encrypted to the GPG key you gave. Check that it is the key your pass store uses.',
  timeout:
    'This file took too long to open, so Tessalock stopped. If it is very large, export it again in parts.',
};

/** The text of an answer's code; codes this screen does not know read as a damaged file. */
export const importErrorText = (code: string): string =>
  Object.hasOwn(importErrorTexts, code)
    ? importErrorTexts[code as ImportAnswerCode]
    : importErrorTexts.bad_file;

export const skipReasonTexts: Record<string, string> = {
  deleted: "in the other manager's bin",
  unsupported_type: 'a kind of item Tessalock does not have yet',
  no_key: 'not encrypted to this GPG key',
  unreadable: 'could not be read',
  too_large: 'larger than an item can be (1 MB), so Tessalock cannot save it',
  attachment_not_imported: 'its attached files were not imported (attach them again here)',
};

/** Why an entry was skipped or warned about; unknown reasons show as their code. */
export const skipReasonText = (reason: string): string =>
  Object.hasOwn(skipReasonTexts, reason) ? skipReasonTexts[reason]! : reason;

export const typePlurals: Record<string, string> = {
  login: 'logins',
  note: 'notes',
  card: 'cards',
  identity: 'identities',
};

/** The plural of an item type for the preview's counts; other types show as the type. */
export const typePlural = (type: string): string =>
  Object.hasOwn(typePlurals, type) ? typePlurals[type]! : type;
