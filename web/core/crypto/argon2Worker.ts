/// <reference lib="webworker" />
// Runs one key derivation in a libsodium of its own: the memory the derivation
// grows it by goes away with the worker.
import { argon2idHere, type Argon2Answer, type Argon2Job } from './argon2';

const scope = self as unknown as DedicatedWorkerGlobalScope;

scope.onmessage = async (event: MessageEvent<Argon2Job>) => {
  let answer: Argon2Answer;
  try {
    answer = { hash: await argon2idHere(event.data) };
  } catch (error) {
    answer = { error: error instanceof Error ? error.message : String(error) };
  }
  scope.postMessage(answer);
};
