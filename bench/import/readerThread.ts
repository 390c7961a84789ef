// The import worker for the bench: a thread that reads the export and answers as the web
// worker does, on the port it is given, so that only taking the answer in falls to the
// thread that plays the page.
import { workerData, parentPort, type MessagePort } from 'node:worker_threads';
import type { ImportRequest } from '../../web/import/protocol';
import { answerMessages } from '../../web/import/worker/answerMessages';
import { safeRunImport } from '../../web/import/worker/runImport';

const answers = (workerData as { answers: MessagePort }).answers;

parentPort!.on('message', ({ id, ...request }: ImportRequest & { id?: number }) => {
  void safeRunImport(request).then((answer) => {
    for (const message of answerMessages(answer, id)) answers.postMessage(message);
  });
});
