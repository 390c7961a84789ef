// Desktop notifications through the shell's notification service.
import type { Notice } from '../types';
import type { Invoke } from './invoke';

interface PagePermission {
  permission?: NotificationPermission;
}

export interface NotifyDeps {
  invoke: Invoke;
  /** The page's Notification object, when it has one. */
  page?: PagePermission | undefined;
}

/** Shows the notice when permission is granted, asking for it first while it is undecided. */
export function notifyDesktop({ invoke, page = globalThis.Notification }: NotifyDeps) {
  return async ({ title, message }: Notice): Promise<void> => {
    const decided = page?.permission;
    let granted =
      decided !== undefined && decided !== 'default'
        ? decided === 'granted'
        : (await invoke<boolean>('plugin:notification|is_permission_granted')) === true;
    if (!granted)
      granted = (await invoke<string>('plugin:notification|request_permission')) === 'granted';
    if (granted) await invoke('plugin:notification|notify', { options: { title, body: message } });
  };
}
