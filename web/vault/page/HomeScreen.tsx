import { useState } from 'preact/hooks';
import { OpenUnitForm } from '../../passwords/OpenUnitForm';
import { Button } from '../../ui/Button';
import { Icon } from '../../ui/Icon';
import { unitTile, VaultArt } from '../navigation/VaultArt';
import { incomingUnit, matchesSearch, shownVaults } from './pageRules';
import type { VaultPageSeams } from './seams';
import type { VaultPageModel } from './useVaultPage';

/** "Open <name>" with the password form of a closed unit. */
function UnlockCard({ page }: { page: VaultPageModel }) {
  const card = page.unlock;
  if (!card || !page.client) return null;
  return (
    <section class="card unlock-card" aria-label={`Open ${card.name}`}>
      <h2>Open {card.name}</h2>
      <p>
        {card.locked
          ? 'Type your vault password to open it.'
          : 'Type your master password to open it.'}
      </p>
      <OpenUnitForm
        key={card.id}
        unit={{ id: card.id, ...(card.locked ? { locked: true } : {}) }}
        client={page.client}
        onCancel={() => page.setUnlock(null)}
        onOpened={page.unlocked}
      />
    </section>
  );
}

function NewVault({ page }: { page: VaultPageModel }) {
  const [name, setName] = useState<string | null>(null);
  if (name === null)
    return (
      <Button type="button" title="Create new vault" onClick={() => setName('')}>
        New vault
      </Button>
    );
  return (
    <form
      class="card new-vault"
      onSubmit={(event) => {
        event.preventDefault();
        if (!name.trim()) return;
        void page.createNewVault(name).then(() => setName(null));
      }}
    >
      <div class="field">
        <label for="new-vault-name">Name, e.g. “Business” or “Family”</label>
        <input
          id="new-vault-name"
          value={name}
          onInput={(event) => setName(event.currentTarget.value)}
        />
      </div>
      <div class="form-actions">
        <Button variant="primary" disabled={page.busy}>
          Create
        </Button>
        <Button type="button" onClick={() => setName(null)}>
          Cancel
        </Button>
      </div>
    </form>
  );
}

function LockBadge({ name }: { name: string }) {
  return (
    <span class="tile-badge tile-lock" role="img" aria-label={`Open ${name}`}>
      <Icon name="lock" />
    </span>
  );
}

/** The units as picture tiles, the search over their names and "New vault". */
export function HomeScreen({ page, seams }: { page: VaultPageModel; seams: VaultPageSeams }) {
  const [query, setQuery] = useState('');
  const vaults = page.vaults ?? [];
  const incomingCaption =
    page.incomingCount > 0 ? `Shared with me (${page.incomingCount})` : 'Shared with me';
  return (
    <section class="vault-home" aria-label="Vaults">
      <UnlockCard page={page} />
      <div class="vault-home-bar">
        <div class="field vault-search">
          <label for="vault-search">Search vaults</label>
          <input
            id="vault-search"
            type="search"
            value={query}
            onInput={(event) => setQuery(event.currentTarget.value)}
          />
        </div>
        <NewVault page={page} />
      </div>
      <div class="vault-tiles">
        {shownVaults(vaults, query).map((vault) => (
          <button
            type="button"
            class="vault-tile"
            key={vault.id}
            onClick={() => page.chooseUnit(vault)}
          >
            <VaultArt artKey={unitTile(vault.id, { art: page.art })} />
            <span class="vault-tile-name" title={vault.name}>
              {vault.name}
            </span>
            {page.isClosed(vault) && <LockBadge name={vault.name} />}
            {vault.kind === 'shared' && <span class="tile-badge">shared</span>}
          </button>
        ))}
        {seams.incoming && matchesSearch('Shared with me', query) && (
          <button type="button" class="vault-tile" onClick={() => page.chooseUnit(incomingUnit)}>
            <VaultArt artKey="vault-13-family-house-safe" />
            <span class="vault-tile-name">{incomingCaption}</span>
            {page.isClosed(incomingUnit) && <LockBadge name="Shared with me" />}
          </button>
        )}
        {page.inherited.flatMap((group) =>
          group.vaults
            .filter((vault) => matchesSearch(vault.name, query))
            .map((vault) => (
              <button
                type="button"
                class="vault-tile"
                key={`${group.ownerId}-${vault.id}`}
                aria-label={`${vault.name}, inherited from ${group.ownerEmail}`}
                onClick={() => page.chooseUnit({ ...vault, ownerEmail: group.ownerEmail })}
              >
                <VaultArt artKey={unitTile(vault.id, { art: page.art })} />
                <span class="vault-tile-name" title={vault.name}>
                  {vault.name}
                </span>
                <span class="tile-badge">read-only</span>
                <span class="tile-from">from {group.ownerEmail}</span>
              </button>
            )),
        )}
      </div>
    </section>
  );
}
