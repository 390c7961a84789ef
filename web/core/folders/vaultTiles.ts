/** Pictures of vaults and units, served as /vault-tiles/<tile id>.webp. */
export const allVaultTiles = [
  'vault-01-steel-blue',
  'vault-02-graphite',
  'vault-03-gold',
  'vault-04-emerald',
  'vault-05-ruby',
  'vault-06-violet',
  'vault-07-copper',
  'vault-08-white-silver',
  'vault-09-business-briefcase',
  'vault-10-medical-case',
  'vault-11-money-coin-safe',
  'vault-12-documents-folder',
  'vault-13-family-house-safe',
  'vault-14-letters-envelope-box',
] as const;

export type VaultTile = (typeof allVaultTiles)[number];

/** The tiles a unit gets when none was chosen. */
export const vaultTiles = allVaultTiles.slice(0, 8);

export function isVaultTile(tile: unknown): tile is VaultTile {
  return allVaultTiles.includes(tile as VaultTile);
}

/** The chosen tile of a unit, or a default one that always comes out the same for that unit. */
export function vaultArt(
  unitId: string,
  preferences?: { art?: Record<string, string> } | null,
): VaultTile {
  const chosen =
    preferences?.art && Object.hasOwn(preferences.art, unitId)
      ? preferences.art[unitId]
      : undefined;
  if (isVaultTile(chosen)) return chosen;
  let hash = 0;
  for (let i = 0; i < unitId.length; i++) hash = (Math.imul(hash, 31) + unitId.charCodeAt(i)) >>> 0;
  return vaultTiles[hash % vaultTiles.length]!;
}
