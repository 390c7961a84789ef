/// <reference lib="webworker" />
// Estimates the strength of the passwords it is sent, off the page's thread:
// each message is a list of passwords, each answer their scores in order.
import { strength } from '../core/health/strength';

const scope = self as unknown as DedicatedWorkerGlobalScope;

scope.onmessage = (event: MessageEvent<string[]>) => {
  scope.postMessage(event.data.map((password) => strength(password).score));
};
