// What the handlers share: the options with their defaults, the session and
// the status.
import type { Session } from './session';
import type { CoreOptions, CoreStatus } from './types';

export interface CoreDeps {
  options: CoreOptions;
  now: () => number;
  session: Session;
  status: () => Promise<CoreStatus>;
  notify: NonNullable<CoreOptions['notify']>;
}
