import { describe, expect, it } from 'vitest';
import { allVaultTiles, vaultArt, vaultTiles } from './vaultTiles';

describe('vault tiles', () => {
  it('has fourteen tiles, the first eight being defaults', () => {
    expect(allVaultTiles).toHaveLength(14);
    expect(vaultTiles).toEqual(allVaultTiles.slice(0, 8));
  });

  it.each([
    ['', 'vault-01-steel-blue'],
    ['a', 'vault-02-graphite'],
    ['b', 'vault-03-gold'],
    ['ab', 'vault-02-graphite'],
    [
      'unit-with-a-long-identifier-0123456789',
      vaultTiles[hashOf('unit-with-a-long-identifier-0123456789') % 8],
    ],
  ])('gives unit %j a fixed default tile', (unitId, tile) => {
    expect(vaultArt(unitId)).toBe(tile);
    expect(vaultArt(unitId, { art: {} })).toBe(tile);
  });

  it('uses a chosen tile only when it is one of the fourteen', () => {
    expect(vaultArt('u', { art: { u: 'vault-12-documents-folder' } })).toBe(
      'vault-12-documents-folder',
    );
    expect(vaultArt('u', { art: { u: 'vault-99-nothing' } })).toBe(vaultArt('u'));
    expect(vaultArt('constructor', { art: {} })).toBe(vaultArt('constructor', null));
  });
});

/** The same hash written with big integers, to check the 32-bit wrap-around. */
function hashOf(id: string): number {
  let h = 0n;
  for (const char of id) h = (h * 31n + BigInt(char.charCodeAt(0))) % 2n ** 32n;
  return Number(h);
}
