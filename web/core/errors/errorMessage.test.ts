import { readdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { describe, expect, it, vi } from 'vitest';
import { ApiError } from '../api';
import { CryptoError } from '../crypto';
import { errorMessage, FALLBACK_SENTENCE as fallback } from './errorMessage';
import { messages } from './messages';

const expiredSentence = 'You were signed out after a period of inactivity. Please sign in again.';

/** Every code the reference service refuses with, read from its source. */
function serviceCodes(): Set<string> {
  const root = resolve(import.meta.dirname, '../../../service');
  const codes = new Set<string>();
  for (const name of readdirSync(root, { recursive: true, encoding: 'utf8' })) {
    if (!name.endsWith('.ts') || name.endsWith('.test.ts') || name.startsWith('testing')) continue;
    const source = readFileSync(join(root, name), 'utf8');
    for (const [, code] of source.matchAll(/new HttpError\(\s*\d+,\s*'([A-Za-z_]+)'/g)) {
      codes.add(code!);
    }
  }
  return codes;
}

/**
 * Service codes without a sentence of their own. The client answers some
 * itself (a session that ran out signs out; a revoked device is dropped;
 * "already exists" answers to a repeated request count as done; a write from
 * a page of another site is refused, and the App is never such a page); the others
 * are still shown with the generic sentence. A new service code gets a
 * sentence, or joins this list knowingly.
 */
const withoutSentence = new Set([
  'not_signed_in',
  'device_revoked',
  'device_limit',
  'password_changed',
  'method_not_allowed',
  'sign_key_exists',
  'clip_exists',
  'device_exists',
  'file_exists',
  'folder_exists',
  'item_exists',
  'vault_exists',
  'file_committed',
  'already_keyed',
  'already_granted',
  'bad_signature',
  'unavailable',
  'forbidden',
  'not_recovering',
  'incomplete_file',
  'name_taken',
  'stale_members',
  'wrong_number',
  'bad_reset_secret',
  'not_signed_in_yet',
  'folder_cycle',
  'foreign_origin',
]);

const rows = [...messages];
const fixedRows = rows.filter((row): row is [string, string] => typeof row[1] === 'string');
const madeRows = rows.filter(([, sentence]) => typeof sentence === 'function');

describe('the message table', () => {
  const codes = serviceCodes();

  it('has a sentence for every code the service sends', () => {
    expect(codes.size).toBeGreaterThan(50);
    const missing = [...codes].filter((code) => !messages.has(code) && !withoutSentence.has(code));
    expect(missing).toEqual([]);
  });

  it('lists as without a sentence only codes the service sends and the table lacks', () => {
    expect([...withoutSentence].filter((code) => !codes.has(code) || messages.has(code))).toEqual(
      [],
    );
  });

  it('holds whole sentences with nothing left to fill', () => {
    for (const [code, sentence] of fixedRows) {
      expect(sentence, code).toMatch(/^[A-Z"].*\.$/s);
      expect(sentence, code).not.toMatch(/\$\{|\{\w*\}|undefined|null/);
    }
  });

  it.each(fixedRows)(
    'answers %s with its sentence, from a service refusal or a plain failure',
    (code, sentence) => {
      expect(errorMessage(new ApiError(409, code))).toBe(sentence);
      expect(errorMessage({ code })).toBe(sentence);
    },
  );

  it.each(madeRows.map(([code]) => code))(
    'fills %s from the failure’s own message, and falls back without one',
    (code) => {
      const detail = 'Word 7 is the odd one out.';
      const sentence = errorMessage(new CryptoError(code as never, detail));
      expect(sentence).toContain(detail);
      expect(sentence).not.toMatch(/undefined|null/);
      expect(errorMessage(new CryptoError(code as never, ''))).not.toMatch(/undefined|null/);
    },
  );
});

describe('error messages', () => {
  it.each([
    [
      'UNKNOWN_WORD with its message',
      new CryptoError('UNKNOWN_WORD', 'Word 3 (lantern) is not in the list.'),
      'Word 3 (lantern) is not in the list.',
    ],
    ['UNKNOWN_WORD without a message', { code: 'UNKNOWN_WORD' }, fallback],
    [
      'NOT_ENOUGH_PARTS with its message',
      new CryptoError('NOT_ENOUGH_PARTS', 'This kit needs 3 parts; 2 were entered.'),
      'This kit needs 3 parts; 2 were entered.',
    ],
    ['NOT_ENOUGH_PARTS with an empty message', new CryptoError('NOT_ENOUGH_PARTS', ''), fallback],
    [
      'WRONG_WORD_COUNT with its message',
      new CryptoError('WRONG_WORD_COUNT', 'This one has 39.'),
      'A key part is 40 words (or one long code). This one has 39.',
    ],
    [
      'WRONG_WORD_COUNT without a message',
      { code: 'WRONG_WORD_COUNT' },
      'A key part is 40 words (or one long code). ',
    ],
  ])('%s', (_, failure, sentence) => {
    expect(errorMessage(failure)).toBe(sentence);
  });

  it('matches codes exactly, case included', () => {
    expect(errorMessage({ code: 'DUPLICATE_PART' })).toBe('The same key part was entered twice.');
    expect(errorMessage({ code: 'duplicate_part' })).toBe(
      'That key part has already been entered for this request.',
    );
    expect(errorMessage({ code: 'Offline' })).toBe(fallback);
  });

  it('tells the context when the session ran out', () => {
    const expired = vi.fn();
    expect(errorMessage(new ApiError(401, 'not_signed_in'), { expired })).toBe(expiredSentence);
    expect(expired).toHaveBeenCalledOnce();
    expect(errorMessage(new ApiError(401, 'not_signed_in'))).toBe(expiredSentence);
  });

  it('looks up any other 401 like any other code, without signing out', () => {
    const expired = vi.fn();
    expect(errorMessage(new ApiError(401, 'bad_credentials'), { expired })).toBe(
      'That email and password do not match an account.',
    );
    expect(errorMessage(new ApiError(401, 'signed_out'), { expired })).toBe(fallback);
    expect(errorMessage(new ApiError(403, 'not_signed_in'), { expired })).toBe(fallback);
    expect(expired).not.toHaveBeenCalled();
  });

  it.each([
    [['ann@example.com', 'bo@example.com'], 'ann@example.com, bo@example.com'],
    [[], ''],
    [undefined, ''],
  ])('uncertified lists the e-mails %j', (emails, list) => {
    const extra = emails === undefined ? {} : { emails };
    expect(errorMessage(new ApiError(409, 'uncertified', extra))).toBe(
      `Not everyone in this group has been checked by your organisation yet: ${list}. An admin can certify them on the Business page; then try again.`,
    );
  });

  it.each([
    ['a code the table lacks', new ApiError(502, 'http_502')],
    ['a platform failure', new TypeError('Failed to fetch')],
    ['a numeric code only', Object.assign(new Error('boom'), { code: 22 })],
    ['no failure at all', undefined],
    ['a text', 'offline'],
    ['an inherited name', { code: 'constructor' }],
  ])('falls back for %s', (_, failure) => {
    expect(errorMessage(failure)).toBe(fallback);
  });
});
