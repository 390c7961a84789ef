/** "/api/ws" on the service origin, over ws: for an http origin and wss: otherwise, with the ticket as query. */
export function socketAddress(base: string, ticket: string): string {
  const url = new URL('/api/ws', base);
  url.protocol = url.protocol === 'http:' ? 'ws:' : 'wss:';
  url.search = '';
  url.searchParams.set('ticket', ticket);
  return url.href;
}
