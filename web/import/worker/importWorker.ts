/// <reference lib="webworker" />
import type { ImportRequest } from '../protocol';
import { safeRunImport } from './runImport';

const scope = self as unknown as DedicatedWorkerGlobalScope;

scope.onmessage = (event: MessageEvent<ImportRequest>) => {
  void safeRunImport(event.data ?? {}).then((answer) => scope.postMessage(answer));
};
