/**
 * Lets go of an answer's body that will not be read. A body left hanging keeps
 * its connection in use, and a client has only a few for each host.
 */
export function discardBody(response: Response): void {
  if (!response.body || response.bodyUsed) return;
  response.body.cancel().catch(() => undefined);
}
