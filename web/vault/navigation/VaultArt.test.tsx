// @vitest-environment happy-dom
import { execFile } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { promisify } from 'node:util';
import { afterEach, describe, expect, it } from 'vitest';
import { allVaultTiles } from '../../core/folders';
import { mount, unmountAll } from '../../ui/testing';
import { tileCaption, unitTile, VaultArt } from './VaultArt';

afterEach(unmountAll);

const tileFile = (key: string) => resolve('web/public/vault-tiles', `${key}.webp`);
const hasDwebp = ['/usr/bin/dwebp', '/usr/local/bin/dwebp'].some(existsSync);

describe('vault pictures', () => {
  it.each([
    ['vault-01-steel-blue', 'Steel blue door'],
    ['vault-08-white-silver', 'Silver door'],
    ['vault-14-letters-envelope-box', 'Letters'],
    ['my-own', 'my-own'],
  ])('captions %s as %s', (key, caption) => expect(tileCaption(key)).toBe(caption));

  it('takes the chosen picture, else the default door, and never an unknown key', () => {
    expect(unitTile('v1', { art: { v1: 'vault-10-medical-case' } })).toBe('vault-10-medical-case');
    const door = unitTile('v1');
    expect(allVaultTiles.slice(0, 8)).toContain(door);
    expect(unitTile('v1', { art: { v1: 'nonsense' } })).toBe(door);
  });

  it.each([
    ['vault-05-ruby', '/vault-tiles/vault-05-ruby.webp'],
    ['not-a-picture', '/vault-tiles/vault-01-steel-blue.webp'],
  ])('shows %s from %s, without alternative text', async (artKey, src) => {
    const root = await mount(<VaultArt artKey={artKey} />);
    const img = root.querySelector('img')!;
    expect(img.getAttribute('src')).toBe(src);
    expect(img.getAttribute('alt')).toBe('');
    expect(img.getAttribute('width')).toBe('96');
  });

  it('has every picture as a WebP file', () => {
    for (const key of allVaultTiles) {
      const bytes = readFileSync(tileFile(key));
      expect(bytes.subarray(0, 4).toString('latin1'), key).toBe('RIFF');
      expect(bytes.subarray(8, 12).toString('latin1'), key).toBe('WEBP');
    }
  });

  it.skipIf(!hasDwebp)('has pictures that decode', async () => {
    for (const key of allVaultTiles)
      await promisify(execFile)('dwebp', ['-quiet', tileFile(key), '-o', '/dev/null']);
  });
});
