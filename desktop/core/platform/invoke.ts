import type { InvokeArgs, InvokeOptions } from '../../../web/shell/ipc';

/** A command call: answers the command's result or rejects with its error string. */
export type Invoke = <T = unknown>(
  key: string,
  args?: InvokeArgs,
  options?: InvokeOptions,
) => Promise<T>;
