// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import type { ServiceClient } from '../core/api';
import {
  builtinEngine,
  checklistRowKey,
  checklistSections,
  loadChecklistProgress,
  saveChecklistProgress,
} from '../core/checklists';
import { fakeVaultService, type FakeVaultService } from '../core/checklists/fakeVaultService';
import { errorMessage } from '../core/errors';
import { createFolder, saveItem } from '../core/operations';
import { blankItem } from '../core/items';
import {
  button,
  click,
  field,
  mount,
  pageText,
  queryButton,
  type,
  unmountAll,
  until,
} from '../ui/testing';
import type { ChecklistVault } from './checklistRules';
import { ChecklistPage } from './ChecklistScreen';
import type { ChecklistDeps } from './useChecklistScreen';

const first = checklistSections[0]!;
const ticks = first.ticks;

/** Item writes wait until the test lets them through, one or all. */
function slowWrites(http: ServiceClient, log: string[]) {
  const waiting: (() => void)[] = [];
  let open = false;
  const client: ServiceClient = {
    ...http,
    get: (path) => http.get(path),
    post: (path, body) => http.post(path, body),
    del: (path) => http.del(path),
    put: async (path, body) => {
      if (!open) await new Promise<void>((resolve) => waiting.push(resolve));
      log.push('save');
      return http.put(path, body);
    },
  };
  return {
    client,
    waiting: () => waiting.length,
    releaseOne: () => waiting.shift()?.(),
    openAll: () => {
      open = true;
      waiting.splice(0).forEach((resolve) => resolve());
    },
  };
}

function depsFor(http: ServiceClient, vaults: ChecklistVault[], log: string[] = []): ChecklistDeps {
  return {
    http,
    loadVaults: () => Promise.resolve(vaults),
    touch: (vaultId) => {
      log.push(`touch ${vaultId}`);
      return Promise.resolve();
    },
    sync: () => Promise.resolve(),
    errorText: (error) => errorMessage(error),
  };
}

async function showChecklist(deps: ChecklistDeps) {
  const root = await mount(<ChecklistPage deps={deps} />);
  await until(() => pageText(root).includes('Overall progress'), 'the checklist');
  return root;
}

const tickBox = (root: HTMLElement, label: string) => field(root, label);

async function details(root: HTMLElement, label: string) {
  await click(root.querySelector<HTMLButtonElement>(`[aria-label="Details for ${label}"]`)!);
}

let fake: FakeVaultService;

afterEach(unmountAll);

describe('ChecklistScreen', () => {
  it('shows "Saving…" until ten fast ticks are all stored, touching the lock before each', async () => {
    fake = await fakeVaultService();
    const log: string[] = [];
    const slow = slowWrites(fake.http, log);
    const root = await showChecklist(depsFor(slow.client, [fake.vault], log));
    expect(pageText(root)).toContain('Nothing is saved until you tick something.');
    expect(pageText(root)).not.toContain('Saving…');
    // The note and the save state share one line: ticking moves nothing under the pointer.
    const line = root.querySelector('.checklist-saving');
    expect(line?.textContent).toBe('Nothing is saved until you tick something.');

    const ten = [...checklistSections.flatMap((section) => section.ticks)].slice(0, 10);
    expect(ten).toHaveLength(10);
    for (const tick of ten) await click(tickBox(root, tick.label));
    expect(ten.every((tick) => tickBox(root, tick.label).checked)).toBe(true);
    expect(pageText(root)).toContain('Saving…');
    expect(root.querySelector('.checklist-saving')).toBe(line);
    expect(pageText(root)).not.toContain('Nothing is saved until you tick something.');

    for (let saved = 1; saved < 10; saved++) {
      await until(() => slow.waiting() === 1, `save ${saved}`);
      slow.releaseOne();
      await until(() => log.filter((line) => line === 'save').length === saved);
      expect(pageText(root)).toContain('Saving…');
      // What later changes showed stays shown while they are still saving.
      expect(ten.every((tick) => tickBox(root, tick.label).checked)).toBe(true);
    }
    slow.openAll();
    await until(() => pageText(root).includes('All changes saved'), 'the last save');

    const { state } = await loadChecklistProgress(fake.http, fake.vault);
    const done = Object.entries(state.rows).filter(([, row]) => row.done);
    expect(done).toHaveLength(10);
    const saves = log.filter((line) => line !== `touch ${fake.vault.id}`);
    expect(saves).toHaveLength(10);
    expect(log.slice(0, 2)).toEqual([`touch ${fake.vault.id}`, 'save']);
    expect(log.filter((line) => line.startsWith('touch'))).toHaveLength(10);
    expect(pageText(root)).not.toContain('Nothing is saved until you tick something.');
  });

  it('keeps saves in order across a screen mounted again, into one progress list', async () => {
    fake = await fakeVaultService();
    const slow = slowWrites(fake.http, []);
    const deps = depsFor(slow.client, [fake.vault]);
    const before = await showChecklist(deps);
    await click(tickBox(before, ticks[0]!.label));
    await act(() => render(null, before));
    const after = await showChecklist(deps);
    await click(tickBox(after, ticks[1]!.label));
    slow.openAll();
    await until(() => pageText(after).includes('All changes saved'), 'both saves');
    const lists = [...fake.folders.values()].filter((one) => one.parentId === null);
    expect(lists).toHaveLength(1);
    const { state } = await loadChecklistProgress(fake.http, fake.vault);
    expect(Object.keys(state.rows).sort()).toEqual(
      [checklistRowKey(first.no, ticks[0]!.id), checklistRowKey(first.no, ticks[1]!.id)].sort(),
    );
  });

  it('unticks and disables a row marked not applicable, and unmarking leaves it unticked', async () => {
    fake = await fakeVaultService();
    const root = await showChecklist(depsFor(fake.http, [fake.vault]));
    const label = ticks[0]!.label;
    await click(tickBox(root, label));
    await details(root, label);
    const na = [...root.querySelectorAll('label')]
      .find((element) => element.textContent?.trim() === 'Not applicable to me')!
      .querySelector('input')!;
    await click(na);
    expect(tickBox(root, label).checked).toBe(false);
    expect(tickBox(root, label).disabled).toBe(true);
    expect(root.querySelector('.checklist-row__summary')?.textContent).toBe('not applicable');
    await click(na);
    expect(tickBox(root, label).checked).toBe(false);
    expect(tickBox(root, label).disabled).toBe(false);
    await until(() => pageText(root).includes('All changes saved'));
    const { state } = await loadChecklistProgress(fake.http, fake.vault);
    expect(state.rows[checklistRowKey(first.no, ticks[0]!.id)]).toBeUndefined();
  });

  it('reads "2 linked · note" for a row with two links and a note, and links into the vault', async () => {
    fake = await fakeVaultService();
    const id = ticks[1]!.id;
    await saveChecklistProgress(fake.http, fake.vault, (state) => {
      let next = builtinEngine.addLink(state, first.no, id, {
        folderId: 'f 1',
        itemId: 'i/1',
        title: 'Passport scan',
      });
      next = builtinEngine.addLink(next, first.no, id, {
        folderId: 'f2',
        itemId: 'i2',
        title: 'ID',
      });
      return builtinEngine.setRowNote(next, first.no, id, 'In the safe');
    });
    const root = await showChecklist(depsFor(fake.http, [fake.vault]));
    const row = tickBox(root, ticks[1]!.label).closest('li')!;
    expect(row.querySelector('.checklist-row__summary')?.textContent).toBe('2 linked · note');
    await details(root, ticks[1]!.label);
    const link = [...row.querySelectorAll('a')].find((a) => a.textContent === 'Passport scan')!;
    expect(link.getAttribute('href')).toBe('/vault?vault=v1&folder=f%201&item=i%2F1');
    expect(queryButton(row, 'Unlink')).toBeDefined();
  });

  it('links an item picked from a folder, leaving checklist items out', async () => {
    fake = await fakeVaultService();
    const papers = await createFolder(fake.http, fake.vault, 'Papers');
    await saveItem(fake.http, papers, { value: { ...blankItem('note'), title: 'Will' } });
    await saveItem(fake.http, papers, { value: { ...blankItem('checklist'), title: 'Hidden' } });
    const root = await showChecklist(depsFor(fake.http, [fake.vault]));
    const label = ticks[0]!.label;
    await details(root, label);
    await click(button(root, 'Link a vault item'));
    const picker = root.querySelector('[aria-label="Link an item"]')!;
    await until(() => !!queryButton(picker, 'Papers'), 'the folders');
    expect(pageText(picker as HTMLElement)).toContain('Pick a list first');
    await click(button(picker, 'Papers'));
    await until(() => !!queryButton(picker, 'Will'), 'the items');
    expect(queryButton(picker, 'Hidden')).toBeUndefined();
    await click(button(picker, 'Will'));
    const row = tickBox(root, label).closest('li')!;
    expect(row.querySelector('.checklist-row__summary')?.textContent).toBe('1 linked');
    await until(() => pageText(root).includes('All changes saved'));
    const { state } = await loadChecklistProgress(fake.http, fake.vault);
    expect(state.rows[checklistRowKey(first.no, ticks[0]!.id)]?.links?.[0]?.title).toBe('Will');
  });

  it('shows an inherited vault without a control that changes it', async () => {
    fake = await fakeVaultService();
    const inherited: ChecklistVault = {
      ...fake.vault,
      readOnly: true,
      ownerEmail: 'ann@example.com',
    };
    const root = await showChecklist(depsFor(fake.http, [inherited]));
    for (const tick of ticks) await details(root, tick.label);
    const text = pageText(root);
    expect(text).toContain(
      'This vault was inherited from ann@example.com. You can read their checklist, not change it.',
    );
    expect(text).toContain('No checklist was kept in this vault.');
    expect(text).not.toContain('Use a checklist on a folder, or write your own');
    expect(text).not.toContain('Create the 15 Ostervane folders');
    expect(root.querySelectorAll('textarea')).toHaveLength(0);
    const boxes = [...root.querySelectorAll<HTMLInputElement>('input[type="checkbox"]')];
    expect(boxes.length).toBeGreaterThan(0);
    expect(boxes.every((box) => box.disabled)).toBe(true);
    const buttons = [...root.querySelectorAll('button')].map((one) => one.textContent);
    expect(buttons.every((label) => label === 'Hide' || label === 'Details')).toBe(true);
    expect(root.querySelector('#checklist-vault option')?.textContent).toBe(
      'Home (inherited from ann@example.com)',
    );
  });

  it('offers a locked vault that cannot be chosen', async () => {
    fake = await fakeVaultService();
    const locked: ChecklistVault = { ...fake.vault, id: 'v2', key: null, name: '' };
    const root = await mount(<ChecklistPage deps={depsFor(fake.http, [locked])} />);
    await until(() => pageText(root).includes('Open this vault on the Vault page first.'));
    const option = root.querySelector<HTMLOptionElement>('#checklist-vault option')!;
    expect(option.disabled).toBe(true);
    expect(option.textContent).toBe('Locked vault (locked: open it on the Vault page)');
  });

  it('keeps "Save checklist" off without a name or a tick, and counts the cut outline', async () => {
    fake = await fakeVaultService();
    const root = await showChecklist(depsFor(fake.http, [fake.vault]));
    await click(button(root, 'New checklist'));
    const editor = root.querySelector<HTMLElement>('[aria-label="Checklist editor"]')!;
    const save = button(editor, 'Save checklist');
    const outline = editor.querySelector<HTMLTextAreaElement>('[aria-label="Checklist outline"]')!;
    expect(outline.value).toBe('# First section\n');
    expect(pageText(editor)).toContain(' 1 section, 0 things to tick.');
    expect(save.disabled).toBe(true);
    await type(field(editor, 'Checklist name'), 'Move house');
    expect(save.disabled).toBe(true);
    await type(outline as unknown as HTMLInputElement, '# Boxes\nTape\nLabels');
    expect(save.disabled).toBe(false);
    await type(field(editor, 'Checklist name'), '   ');
    expect(save.disabled).toBe(true);

    // 120 ticks in one section keep 100; 70 sections keep 60, the other 59 with one each.
    const big = ['# Big', ...Array.from({ length: 120 }, (_, n) => `Thing ${n}`)];
    const rest = Array.from({ length: 69 }, (_, n) => `# Part ${n}\nOne ${n}`);
    await type(outline as unknown as HTMLInputElement, [...big, ...rest].join('\n'));
    expect(pageText(editor)).toContain(' 60 sections, 159 things to tick.');
  });

  it('uses a written checklist on a folder, stops, and brings the ticks back when used again', async () => {
    fake = await fakeVaultService();
    await createFolder(fake.http, fake.vault, 'Kitchen');
    const root = await showChecklist(depsFor(fake.http, [fake.vault]));
    await click(button(root, 'New checklist'));
    await type(field(root, 'Checklist name'), 'Move house');
    const outline = root.querySelector<HTMLTextAreaElement>('[aria-label="Checklist outline"]')!;
    await type(outline as unknown as HTMLInputElement, '# Boxes\nTape\nLabels');
    await click(button(root, 'Save checklist'));
    await until(() => pageText(root).includes('Saved.'));
    expect(pageText(root)).toContain('Move house 2 things');

    const choose = async (id: string, text: string) => {
      const select = root.querySelector<HTMLSelectElement>(id)!;
      const option = [...select.options].find((one) => one.textContent === text)!;
      await act(() => {
        select.value = option.value;
        select.dispatchEvent(new Event('change', { bubbles: true }));
      });
    };
    await choose('#use-folder', 'Kitchen');
    await choose('#use-template', 'Move house');
    await click(button(root, 'Use it there'));
    await until(() => pageText(root).includes('Added. Pick it in the Checklist box above.'));
    await until(() => !!root.querySelector('#tick-1-tape'), 'the checklist');
    expect(root.querySelector('h1')?.textContent).toBe('Move house checklist — Kitchen');
    await click(tickBox(root, 'Tape'));
    await until(() => pageText(root).includes('All changes saved'));

    await click(button(root, 'Stop using “Move house on Kitchen”'));
    await until(() =>
      pageText(root).includes('Taken off. What was ticked is kept if you add it again.'),
    );
    expect(root.querySelector('h1')?.textContent).toBe('Ostervane checklist');
    await choose('#use-folder', 'Kitchen');
    await choose('#use-template', 'Move house');
    await click(button(root, 'Use it there'));
    await until(() => !!root.querySelector('#tick-1-tape'), 'the checklist again');
    await until(() => tickBox(root, 'Tape').checked, 'the kept tick');
    expect(tickBox(root, 'Labels').checked).toBe(false);

    await click(root.querySelector<HTMLButtonElement>('[aria-label="Delete Move house"]')!);
    expect(pageText(root)).toContain(
      'Delete the checklist “Move house”? Ticks already made on folders stay in the vault but are no longer shown.',
    );
    await click(button(root, 'Delete it'));
    await until(() => pageText(root).includes('Take this checklist off its folders first.'));
  });

  it('makes the 15 lists once, then says they are all there', async () => {
    fake = await fakeVaultService();
    const root = await showChecklist(depsFor(fake.http, [fake.vault]));
    await click(button(root, 'Create the 15 Ostervane folders'));
    await until(() =>
      pageText(root).includes(
        'Made 15 lists, one for each section. They are on the Vault page; rename or delete them as you like.',
      ),
    );
    await click(button(root, 'Create the 15 Ostervane folders'));
    await until(() => pageText(root).includes('All 15 lists are already there.'));
  });
});
