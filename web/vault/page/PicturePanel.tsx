import { allVaultTiles } from '../../core/folders';
import { Button } from '../../ui/Button';
import { tileCaptions, unitTile, VaultArt } from '../navigation/VaultArt';
import type { PageVault } from './seams';

/** "Picture for <vault>": every picture, the chosen one pressed. */
export function PicturePanel({
  vault,
  art,
  busy,
  onChoose,
  onClose,
}: {
  vault: PageVault;
  art: Record<string, string>;
  busy: boolean;
  onChoose: (tile: string) => void;
  onClose: () => void;
}) {
  const current = unitTile(vault.id, { art });
  return (
    <section class="card picture-panel" aria-label={`Picture for ${vault.name}`}>
      <h2>Picture for {vault.name}</h2>
      <div class="picture-choices">
        {allVaultTiles.map((tile) => (
          <button
            type="button"
            class="picture-choice"
            key={tile}
            aria-label={tileCaptions[tile]}
            title={tileCaptions[tile]}
            aria-pressed={current === tile}
            disabled={busy}
            onClick={() => onChoose(tile)}
          >
            <VaultArt artKey={tile} size={72} />
          </button>
        ))}
      </div>
      <Button type="button" onClick={onClose}>
        Close
      </Button>
    </section>
  );
}
