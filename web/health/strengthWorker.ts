/// <reference lib="webworker" />
// Estimates the strength of the passwords it is sent, off the page's thread:
// each message is a list of passwords, each answer their scores in order.
// The message "warm" (no answer) estimates a few made-up passwords, so that a
// worker started ahead of a check has its estimator compiled by the time the
// first batch comes: the engine compiles code only once it has run a while.
import { passwordCorpus, printable, randomStrings } from '../core/health/passwordCorpus';
import { strength } from '../core/health/strength';

const scope = self as unknown as DedicatedWorkerGlobalScope;

scope.onmessage = (event: MessageEvent<string[] | 'warm'>) => {
  if (event.data === 'warm') {
    const passwords = [
      ...passwordCorpus(48, 7),
      ...randomStrings(48, { shortest: 12, longest: 24, seed: 8, alphabets: [printable] }),
    ];
    for (const password of passwords) strength(password);
    return;
  }
  scope.postMessage(event.data.map((password) => strength(password).score));
};
