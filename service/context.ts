import type { Db } from './db/schema';
import type { Secrets } from './secrets/secrets';

/** What every part of the service works with. */
export interface ServiceContext {
  db: Db;
  /** Milliseconds since the epoch. */
  now: () => number;
  secrets: Secrets;
}
