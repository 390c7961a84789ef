export { makeSession } from './makeSession';
export type { AccountInfo, OpenedKeys, Session, SessionMe, SignInStep } from './types';
