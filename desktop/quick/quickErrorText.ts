// What the quick window says for each error code of the core.

export const defaultErrorText = 'Something went wrong. Please try again.';

const errorTexts: Readonly<Record<string, string>> = {
  offline: 'Cannot reach Tessalock. Check your internet connection and try again.',
  no_background: 'Tessalock is starting. Try again in a moment.',
  bad_server: 'That server address does not work. Check it and try again.',
  no_permission: 'You do not have permission to do that.',
  account_pending_deletion: 'This account is being deleted. Sign in on the web to stop it.',
  last_admin: 'You are the last administrator. Make someone else an administrator first.',
  already_pending: 'That is already under way. Wait for it to finish.',
  not_being_deleted: 'This account is not being deleted.',
  bad_credentials: 'That email address or password is wrong. Try again.',
  bad_code: 'That code is wrong or has expired. Try the current one.',
  rate_limited: 'Too many attempts. Wait a few minutes and try again.',
  finish_signup: 'Your account is not set up yet. Finish signing up on the web first.',
  no_sign_in: 'The sign-in was lost. Start again.',
  device_limit: 'Your organisation allows no more devices. Remove one you no longer use.',
  bad_password: 'That password is wrong. Try again.',
  bad_unit_password: 'That password is wrong',
  password_changed:
    'Your master password was changed on another device. Unlock with the new password.',
  bad_vault_password: 'That vault password is wrong',
  vault_password_needed: 'This vault has its own password. Enter it to open the vault.',
  locked: 'Tessalock is locked.',
  reveal_needed: 'Enter your master password to show passwords.',
  revoked: 'This computer was removed from your devices, so Tessalock signed out here.',
  expired: 'Tessalock signed out on this computer. Sign in again.',
  signed_out: 'You are signed out.',
  bad_request: 'Give it a name first.',
  read_only: 'You can only read this. Ask the owner for more access.',
  no_folder: 'That folder is gone. Choose another one.',
  version_conflict: 'Someone else changed this at the same time. Your copy was kept beside theirs.',
  newer_item: 'This item was saved by a newer Tessalock. Update Tessalock to change it.',
  not_found: 'That item is no longer here. It may have been deleted.',
  not_allowed: 'That is not available for this item.',
  no_device: 'That device is no longer among your devices.',
  account_suspended: 'This account is suspended. Contact your administrator.',
  no_request: 'That request is over. Start again.',
  not_delivered: 'That could not be delivered. Try again.',
  tenant_suspended: "Your organisation's Tessalock is read-only for now.",
  bad_pin_format: 'A PIN is 6 to 12 digits, and nothing else.',
  bad_pin: 'That PIN is wrong. After five wrong PINs in a row it stops working.',
  no_pin: 'There is no PIN set here. Unlock with your master password.',
  pin_expired:
    'Your PIN works for 14 days after you last unlocked with your master password. Unlock with your master password.',
  pin_gone: 'The PIN on this computer is gone. Unlock with your master password and set it again.',
  no_device_unlock: 'This computer has no device unlock set up. Unlock with your master password.',
  device_unlock_expired:
    'Device unlock works for 14 days after you last unlocked with your master password. Unlock with your master password.',
  device_unlock_gone:
    'The device unlock on this computer is gone. Unlock with your master password and set it again.',
  unlock_cancelled: 'Unlocking was cancelled.',
  pin_locked_out:
    'Five wrong PINs in a row: the PIN was removed. Unlock with your master password.',
  no_keystore: 'The system keyring did not answer. Unlock it, or use your master password.',
  no_desktop: 'The Tessalock app did not answer. Open it and try again.',
  desktop_locked: 'The Tessalock app is locked. Unlock it there first.',
  desktop_other_account: 'The Tessalock app is signed in to another account.',
  desktop_closed: 'The Tessalock app is closed. Open it and try again.',
  no_browsers: 'Your browsers could not be set up for the extension. Try again.',
  focus_moved: 'The window you were typing into is gone or behind another. Nothing was typed.',
  no_typing: 'Tessalock cannot type into other windows here. Use Enter to copy instead.',
  typing_stopped:
    'Typing stopped part-way: part of the value may have been typed into that window. Check it and clear it.',
};

/** The codes the table knows, in its order. */
export const errorCodes = Object.keys(errorTexts);

/** The text of an error's code, or the default text. */
export function quickErrorText(error: unknown): string {
  const code = (error as { code?: unknown } | null | undefined)?.code;
  return typeof code === 'string' && Object.hasOwn(errorTexts, code)
    ? errorTexts[code]!
    : defaultErrorText;
}
