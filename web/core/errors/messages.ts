/** A row's sentence: fixed, or made from the failure's own message (undefined when that gives none). */
export type Sentence = string | ((message: string) => string | undefined);

/** The key-part reader writes the details (numbers, words) into its message. */
const ownMessage = (message: string): string | undefined => message || undefined;

/** Code to sentence. Codes match exactly: case matters ("DUPLICATE_PART" is not "duplicate_part"). */
export const messages: ReadonlyMap<string, Sentence> = new Map<string, Sentence>([
  // Account, sign-in and passkeys
  ['offline', 'Cannot reach Tessalock. Check your internet connection and try again.'],
  [
    'last_admin',
    'You are the last admin of your organisation. Make someone else an admin first, then delete your account.',
  ],
  ['already_pending', 'This account is already being deleted.'],
  [
    'account_pending_deletion',
    'This account is being deleted. Sign in and choose Keep my account to use it again.',
  ],
  ['not_being_deleted', 'This account is not being deleted.'],
  ['bad_credentials', 'That email and password do not match an account.'],
  ['bad_code', 'That code is not right. Codes change every 30 seconds; use the one showing now.'],
  ['email_taken', 'An account with that email already exists. Sign in instead.'],
  ['paused', 'Too many sign-in requests were turned down. Wait ten minutes, or use your code.'],
  [
    'too_many',
    'There are already several requests waiting on your phone. Wait a couple of minutes, or use your code.',
  ],
  ['no_phone', 'No phone is set up to approve sign-ins. Use your code.'],
  ['phone_signin_off', 'Signing in with your phone is switched off. Use your code.'],
  ['rate_limited', 'Too many attempts. Wait a few minutes and try again.'],
  ['passkey_refused', 'That passkey could not be checked. Try again, or use a different device.'],
  ['passkey_exists', 'That passkey is already on this account.'],
  ['no_passkey', 'This account has no passkey. Use your authenticator code instead.'],
  ['bad_passkey', 'That passkey was not accepted. Try again, or use your authenticator code.'],
  ['passkeys_not_configured', 'Passkeys are not available on this Tessalock server.'],
  ['no_challenge', 'That took too long. Please start again.'],
  [
    'KEY_MISMATCH',
    'The server returned keys that do not belong to this account. Do not continue; contact Tessalock support.',
  ],
  [
    'KEY_ROLLBACK',
    'Tessalock served an older key for a vault or folder than one already used here, so that answer was not taken. Contact Tessalock support.',
  ],
  ['bad_answer', 'Tessalock sent an answer that could not be used. Please try again.'],
  [
    'bad_sync_answer',
    'Tessalock sent an answer that could not be used, so nothing was changed here. Your changes stay on this device until it answers properly.',
  ],
  // Items, files, folders and vaults
  ['quota_exceeded', 'Your storage is full.'],
  [
    'too_large',
    'This is too large for Tessalock to save: an item holds up to 1 MB. Shorten it, or keep the large part as an attached file.',
  ],
  [
    'newer_item',
    'A newer Tessalock app saved this item, so it cannot be changed here without losing some of it. Edit it in that app.',
  ],
  [
    'version_conflict',
    'Someone else changed this item while you were editing. Reload it and make your change again.',
  ],
  ['stale_key', 'This folder was re-keyed a moment ago. It has been reloaded; please try again.'],
  [
    'stale_vault',
    'Someone else changed this vault a moment ago. It has been reloaded; please try again.',
  ],
  ['read_only', 'This is read-only.'],
  [
    'not_found',
    'That could not be found. It may have been deleted, or the link or code may be wrong.',
  ],
  ['bad_request', 'Tessalock could not accept that. Check what you entered and try again.'],
  ['bad_chunk', 'The file did not upload correctly. Please try again.'],
  ['size_mismatch', 'The file did not upload correctly. Please try again.'],
  ['incomplete', 'The file did not finish uploading. Please try again.'],
  ['bad_password', 'That password does not open this vault.'],
  [
    'not_pending',
    'The upload was stopped because this folder was locked with a new key. Please attach the file again.',
  ],
  [
    'stale_items',
    'Something in this folder changed while it was being re-keyed. Nothing was lost; please try again.',
  ],
  [
    'stale_files',
    'A file is still uploading to this folder. Wait for it to finish (or remove it), then try again.',
  ],
  [
    'stale_folders',
    'A folder in this vault changed while it was being re-keyed. Nothing was lost; please try again.',
  ],
  // Emergency kits and emergency access
  [
    'not_accepted',
    "That key part was not accepted. Check the owner's email address and the part, and try again.",
  ],
  ['duplicate_part', 'That key part has already been entered for this request.'],
  ['not_collecting', 'This request is no longer collecting key parts.'],
  ['not_released', 'The vault has not been released yet.'],
  ['parts_required', 'Enter enough key parts to open the vault.'],
  [
    'gone',
    'The owner has changed their emergency arrangements since this request started, so it can no longer open the vault.',
  ],
  ['BAD_CHECKSUM', 'That key part has a typo in it. Check each word again.'],
  ['UNKNOWN_WORD', ownMessage],
  ['WRONG_WORD_COUNT', (message) => `A key part is 40 words (or one long code). ${message}`],
  ['BAD_PART', 'That is not a complete key part.'],
  ['MIXED_KITS', 'These key parts come from different emergency kits.'],
  ['DUPLICATE_PART', 'The same key part was entered twice.'],
  ['NOT_ENOUGH_PARTS', ownMessage],
  ['KIT_REPLACED', 'These key parts no longer open this vault: the owner issued a new kit.'],
  [
    'own_vault',
    'This is your own vault. To get back in after forgetting your password, use "I forgot my password" on the emergency page.',
  ],
  ['not_open', 'That request has already ended.'],
  [
    'other_household',
    'This emergency request belongs to a different household from the account you are signed in to. Sign out, then create a new account with a different email address to receive it.',
  ],
  // Sharing and contacts
  [
    'KEY_CHANGED',
    "This person's security key is not the one you checked before. Nothing was shared. Do not continue until you have compared safety codes with them in person or by phone.",
  ],
  ['self', 'That is your own email address.'],
  [
    'no_account',
    'There is no Tessalock account with that email. Ask them to create a free account first, then try again.',
  ],
  ['already_shared', 'This is already shared with that group.'],
  ['owner_only', 'Only an owner of this vault can do that.'],
  ['needs_an_owner', 'A shared vault needs at least one owner.'],
  [
    'personal_vault',
    'Your personal vault cannot be shared as a whole. Share a folder from it instead.',
  ],
  // Household
  [
    'invite_invalid',
    'This invitation link has already been used, has expired, or was withdrawn. Ask whoever invited you to send a new one.',
  ],
  [
    'invite_email_mismatch',
    'This invitation was sent to a different email address. Use the address it was sent to.',
  ],
  [
    'signup_closed',
    "New accounts on this Tessalock are made by invitation. Ask the person who manages your household's Tessalock to invite you.",
  ],
  [
    'already_invited',
    'That address already has an invitation waiting. Withdraw it first to send a new one.',
  ],
  ['not_allowed', 'Your role in this household cannot invite that kind of person.'],
  ['admin_only', 'Only a household admin can do that.'],
  ['own_role', 'You cannot change your own role. Ask another admin.'],
  [
    'seats_full',
    "Every seat in this household's subscription is taken. Free one, or ask whoever manages the subscription for more.",
  ],
  [
    'beneficiary',
    'As a beneficiary you can receive what others share with you, but not keep folders or shared vaults of your own. An admin can make you a member.',
  ],
  [
    'account_suspended',
    "Your account has been suspended by whoever manages your household's Tessalock, so your vault cannot be opened for now. You can still stop anyone who tries to open it. Ask them to restore your account.",
  ],
  [
    'tenant_suspended',
    "This household's Tessalock is read-only for now. You can still open, read and export everything, and every emergency arrangement still works; adding and changing things is paused until the subscription is sorted out.",
  ],
  // Organisation, groups and administrator recovery
  [
    'no_tenant_key',
    "This needs your organisation's key, which this account does not hold. Ask another admin.",
  ],
  ['recovery_on', 'Administrator recovery is already on.'],
  ['recovery_off', 'Administrator recovery is off in your organisation.'],
  [
    'no_recovery_key',
    'Administrator recovery is not on, or this account does not hold its key. Ask another admin.',
  ],
  [
    'stale_recovery_key',
    'Your organisation changed its recovery key a moment ago. Reload the page and try again.',
  ],
  [
    'not_enrolled',
    'This person has not agreed to administrator recovery, so it cannot be started for them.',
  ],
  [
    'recovery_open',
    'A recovery for this person is already under way. Cancel it first to start again.',
  ],
  ['own_recovery', 'You cannot recover your own account. Ask another admin.'],
  ['not_keyed', 'This person has not opened the recovery link yet.'],
  ['not_answered', 'Your administrator has not entered the words yet.'],
  ['own_offboard', 'You cannot offboard yourself. Ask another admin.'],
  [
    'BAD_SIGNATURE',
    'What Tessalock is showing is not signed by your organisation, so nothing was sent. Tell another admin: someone may have tampered with the server.',
  ],
  [
    'CODE_MISMATCH',
    'Those words do not match the ones on their screen. Ask them to read the six words again, slowly. If they still do not match, cancel the recovery: someone may be trying to intercept it.',
  ],
  ['keys_exist', 'Another admin set up business features a moment ago. Reload the page.'],
  [
    'stale_admins',
    'The list of admins changed while this was being set up. Reload the page and try again.',
  ],
  [
    'stale_policy',
    'Another admin saved the policy a moment ago. Reload the page to see theirs, then make your change again.',
  ],
  ['download_not_saved', 'The file could not be saved. Check the Downloads folder and try again.'],
  [
    'export_not_saved',
    'The export file could not be saved. Check the Downloads folder and try again.',
  ],
]);
