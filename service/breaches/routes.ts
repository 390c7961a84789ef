import { randomBytes, randomInt } from 'node:crypto';
import { HttpError } from '../http/errors';
import { TextAnswer, type RequestContext, type Route } from '../http/router';
import { rangeTable } from './rangeData';

/** What one range request carried, for tests that check what left the page. */
export interface RangeRequest {
  prefix: string;
  addPadding: string | null;
  cookie: boolean;
  referer: boolean;
}

export interface RangeOptions {
  /** A test switch: every answer is a failure while it is on. */
  failing?: () => boolean;
  /** Hears every request before it is answered. */
  seen?: (request: RangeRequest) => void;
}

/** Padding brings an answer to at least this many lines, plus a few more at random. */
const paddedLines = 800;

const prefixPattern = /^[0-9A-Fa-f]{5}$/;

function header(request: RequestContext, name: string): string | null {
  const value = request.headers[name];
  return typeof value === 'string' ? value : null;
}

/**
 * GET /range/:prefix, outside /api/: a password breach range service, as the
 * health check asks it in development and tests. No account; any page may
 * read it. Lines are "<the other 35 hex characters of the SHA-1>:<count>";
 * with "Add-Padding: true", lines with count 0 hide how many real ones there are.
 */
export function rangeRoutes({ failing = () => false, seen }: RangeOptions = {}): Route[] {
  const table = rangeTable();
  return [
    {
      method: 'GET',
      pattern: '/range/:prefix',
      headers: { 'access-control-allow-origin': '*' },
      handle(request) {
        const prefix = request.params.prefix ?? '';
        seen?.({
          prefix,
          addPadding: header(request, 'add-padding'),
          cookie: request.headers.cookie !== undefined,
          referer: request.headers.referer !== undefined,
        });
        if (!prefixPattern.test(prefix)) throw new HttpError(400, 'bad_request');
        if (failing()) throw new HttpError(503, 'unavailable');
        const range = table.get(prefix.toUpperCase()) ?? new Map<string, number>();
        const lines = [...range].map(([suffix, count]) => `${suffix}:${count}`);
        if (header(request, 'add-padding') === 'true') {
          const total = paddedLines + randomInt(200);
          while (lines.length < total) {
            // One draw from the random source for all the lines still missing.
            const missing = total - lines.length;
            const hex = randomBytes(18 * missing)
              .toString('hex')
              .toUpperCase();
            for (let line = 0; line < missing; line += 1) {
              const suffix = hex.slice(line * 36, line * 36 + 35);
              if (!range.has(suffix)) lines.push(`${suffix}:0`);
            }
          }
          lines.sort();
        }
        return new TextAnswer(lines.join('\r\n'));
      },
    },
  ];
}
