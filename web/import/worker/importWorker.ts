/// <reference lib="webworker" />
import type { ImportRequest } from '../protocol';
import { answerMessages } from './answerMessages';
import { safeRunImport } from './runImport';

const scope = self as unknown as DedicatedWorkerGlobalScope;

scope.onmessage = (event: MessageEvent<ImportRequest & { id?: number }>) => {
  const { id, ...request } = event.data ?? {};
  void safeRunImport(request).then((answer) => {
    for (const message of answerMessages(answer, id)) scope.postMessage(message);
  });
};
