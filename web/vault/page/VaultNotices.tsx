import type { ComponentChildren } from 'preact';
import { setDestroyAfter } from '../../core/operations';
import { useApp } from '../../pageKit/AppContext';
import { Button } from '../../ui/Button';
import { destructNotice, isIncoming, ownWritable } from './pageRules';
import type { VaultPageSeams } from './seams';
import type { VaultPageModel } from './useVaultPage';

function Notice({ children }: { children: ComponentChildren }) {
  return (
    <p class="notice" role="status">
      {children}
    </p>
  );
}

/** The notices over the open unit, in their order. */
export function VaultNotices({ page, seams }: { page: VaultPageModel; seams: VaultPageSeams }) {
  const { http } = useApp();
  const unit = page.unit;
  if (!unit) return null;
  return (
    <div class="vault-notices">
      {unit.destroyPendingAt && (
        <Notice>
          {destructNotice(unit.destroyPendingAt)}
          <Button
            type="button"
            variant="link"
            onClick={() =>
              void page.run(async () => page.vaultReplaced(await setDestroyAfter(http, unit, null)))
            }
          >
            Cancel the self-destruct
          </Button>
        </Notice>
      )}
      {page.vaultNotice && <Notice>{page.vaultNotice}</Notice>}
      {unit.readOnly && (
        <Notice>
          Inherited from {unit.ownerEmail}. You can read, download and copy everything here, but not
          change it.
        </Notice>
      )}
      {isIncoming(unit) && page.folders.length === 0 && (
        <Notice>
          Nothing has been shared with you yet. When someone shares a folder with you, it appears
          here.
        </Notice>
      )}
      {ownWritable(unit) && unit.kind === 'personal' && seams.kitNotice?.(unit)}
      {page.sharingNotice && <Notice>{page.sharingNotice}</Notice>}
      {page.notSharedWith.length > 0 && (
        <Notice>
          Not shared with {page.notSharedWith.join(', ')}: their key changed. Share it with them
          again after checking.
        </Notice>
      )}
      {page.movedText && <Notice>{page.movedText}</Notice>}
    </div>
  );
}
