import { allVaultTiles, isVaultTile, vaultArt, type VaultTile } from '../../core/folders';

/** Captions of the vault pictures, in the order of the picture panel. */
export const tileCaptions: Readonly<Record<VaultTile, string>> = {
  'vault-01-steel-blue': 'Steel blue door',
  'vault-02-graphite': 'Graphite door',
  'vault-03-gold': 'Gold door',
  'vault-04-emerald': 'Emerald door',
  'vault-05-ruby': 'Ruby door',
  'vault-06-violet': 'Violet door',
  'vault-07-copper': 'Copper door',
  'vault-08-white-silver': 'Silver door',
  'vault-09-business-briefcase': 'Business',
  'vault-10-medical-case': 'Medical',
  'vault-11-money-coin-safe': 'Money',
  'vault-12-documents-folder': 'Documents',
  'vault-13-family-house-safe': 'Family',
  'vault-14-letters-envelope-box': 'Letters',
};

/** A picture's caption; a key without one is shown as itself. */
export const tileCaption = (key: string): string => (isVaultTile(key) ? tileCaptions[key] : key);

const shown = (key: string): VaultTile => (isVaultTile(key) ? key : allVaultTiles[0]);

/** The picture of a vault: the one chosen in the preferences, else its default door. */
export const unitTile = (
  vaultId: string,
  preferences?: { art?: Record<string, string> } | null,
): VaultTile => shown(vaultArt(vaultId, preferences));

export const tileUrl = (key: string): string => `/vault-tiles/${shown(key)}.webp`;

/** A vault picture; unknown keys show the first door. */
export function VaultArt({ artKey, size = 96 }: { artKey: string; size?: number }) {
  return (
    <img
      class="vault-art"
      src={tileUrl(artKey)}
      alt=""
      width={size}
      height={size}
      draggable={false}
    />
  );
}
