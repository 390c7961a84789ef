// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { AppContext, idleAppContext } from '../pageKit/AppContext';
import { normalisePolicy } from '../core/organisations/policy';
import type { DecryptedVault } from '../core/vault';
import { button, click, mount, pageText, unmountAll } from '../ui/testing';
import { MergeDialog, mergeSummary } from './MergeDialog';
import type { MergeClient } from './mergeVaults';

afterEach(unmountAll);

const vault = (id: string, name: string): DecryptedVault => ({
  id,
  kind: 'personal',
  role: 'owner',
  keyVersion: 1,
  name,
  key: new Uint8Array(32),
});
const client = {
  vaults: [vault('a', 'My vault'), vault('b', 'My vault'), vault('c', 'Work')],
  folders: [],
  items: () => [],
} as unknown as MergeClient;

async function dialog(exportAllowed: boolean) {
  const context = {
    ...idleAppContext(),
    policy: { ...normalisePolicy(undefined), exportAllowed },
  };
  return mount(
    <AppContext.Provider value={context}>
      <MergeDialog client={client} onDone={() => {}} />
    </AppContext.Provider>,
  );
}

describe('merge dialog', () => {
  it('names the groups and asks before merging', async () => {
    const root = await dialog(true);
    expect(pageText(root)).toContain(
      'Duplicate vaults. You have more than one vault named “My vault” (2). Merging keeps one',
    );
    await click(button(root, 'Merge duplicate vaults'));
    expect(button(root, 'Yes, merge and delete the extra vaults').className).toContain('danger');
    await click(button(root, 'Cancel'));
    expect(button(root, 'Merge duplicate vaults').disabled).toBe(false);
  });

  it('stays off when the organisation forbids exports', async () => {
    const root = await dialog(false);
    expect(pageText(root)).toContain(
      'Your organisation does not allow exports, so the backup cannot be saved and merging is off.',
    );
    expect(button(root, 'Merge duplicate vaults').disabled).toBe(true);
  });

  it.each([
    [
      { merged: 1, moved: 1, kept: [], deleted: 1 },
      true,
      'Merged 1 duplicate vault, moved 1 item. A backup file of each was saved before anything was deleted.',
    ],
    [
      {
        merged: 2,
        moved: 0,
        kept: ['Home: read-only content', 'Home: has items with files'],
        deleted: 2,
      },
      true,
      'Merged 2 duplicate vaults, moved 0 items. Left alone: Home: read-only content; Home: has items with files. A backup file of each was saved before anything was deleted.',
    ],
    [
      { merged: 1, moved: 3, kept: [], deleted: 1 },
      false,
      'Merged 1 duplicate vault, moved 3 items. A backup file of each was saved before anything was deleted. The browser does not tell whether a download was kept: check your downloads for the backup files.',
    ],
  ])('sums up %j', (result, checked, text) => {
    expect(mergeSummary(result, checked)).toBe(text);
  });
});
