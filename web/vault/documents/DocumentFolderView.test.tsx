// @vitest-environment happy-dom
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { SavedItem } from '../../core/operations';
import { button, click, mount, pageText, queryButton, unmountAll } from '../../ui/testing';
import { DocumentFolderView, type DocumentFolderViewProps } from './DocumentFolderView';
import * as rules from './documentRules';
import type { DocFolder } from './documentRules';

const papers: DocFolder = { id: 'p', vaultId: 'v', name: 'Papers', kind: 'folder', parentId: null };
const sub: DocFolder = { id: 's', vaultId: 'v', name: 'Taxes', kind: 'folder', parentId: 'p' };

function doc(id: string, title: string, file?: { name: string; type: string }, versions = 0) {
  return {
    id,
    version: 1,
    value: {
      type: 'document',
      title,
      fields: {},
      attachments: file ? [{ fileId: `${id}-f`, size: 2048, ...file }] : [],
      ...(versions
        ? {
            versions: Array.from({ length: versions }, (_, n) => ({
              fileId: `${id}-v${n}`,
              name: file?.name ?? 'old',
              type: file?.type ?? '',
              size: 10,
              savedAt: '2026-01-02T03:04:05Z',
            })),
          }
        : {}),
    },
  } as unknown as SavedItem;
}

const lease = doc('a', 'Lease.pdf', { name: 'Lease.pdf', type: 'application/pdf' }, 2);
const clip = doc('b', 'Clip.webm', { name: 'Clip.webm', type: 'video/webm' });

function show(overrides: Partial<DocumentFolderViewProps<DocFolder>> = {}) {
  const props = {
    folder: papers,
    folders: [papers, sub],
    items: [lease, clip],
    readOnly: false,
    busy: false,
    progress: null,
    onOpenFolder: vi.fn(),
    onUpload: vi.fn(),
    onPlay: vi.fn(),
    onDownload: vi.fn(),
    onRename: vi.fn(),
    onDelete: vi.fn(),
    onNewSubfolder: vi.fn(),
    onNewVersion: vi.fn(),
    onRestoreVersion: vi.fn(),
    onDeleteVersion: vi.fn(),
    onDownloadVersion: vi.fn(),
    onSetKeep: vi.fn(),
    ...overrides,
  };
  return { props, mounted: mount(<DocumentFolderView {...props} />) };
}

const tile = (root: HTMLElement, label: string) =>
  root.querySelector<HTMLButtonElement>(`[aria-label="${label}"]`)!;

async function choose(select: HTMLSelectElement, value: string) {
  await act(() => {
    select.value = value;
    select.dispatchEvent(new Event('change', { bubbles: true }));
  });
}

function dragEvent(type: string, files: File[], relatedTarget: EventTarget | null = null) {
  const event = new Event(type, { bubbles: true, cancelable: true });
  Object.defineProperty(event, 'dataTransfer', { value: { types: ['Files'], files } });
  Object.defineProperty(event, 'relatedTarget', { value: relatedTarget });
  return event;
}

afterEach(unmountAll);

describe('DocumentFolderView', () => {
  it('lists subfolders by name, then documents by title, with their sizes', async () => {
    const root = await show().mounted;
    const labels = [...root.querySelectorAll('.document-entry')].map((one) =>
      one.getAttribute('aria-label'),
    );
    expect(labels).toEqual(['Taxes, Folder', 'Clip.webm, 2 KB', 'Lease.pdf, 2 KB']);
    expect(pageText(root)).not.toContain('Drop files here');
  });

  it.each([
    ['a video plays', 'Clip.webm, 2 KB', 'onPlay', clip],
    ['a PDF downloads', 'Lease.pdf, 2 KB', 'onDownload', lease],
    ['a subfolder opens', 'Taxes, Folder', 'onOpenFolder', sub],
  ] as const)('on double click %s', async (_name, label, callback, given) => {
    const { props, mounted } = show();
    const root = await mounted;
    await act(() => void tile(root, label).dispatchEvent(new Event('dblclick', { bubbles: true })));
    expect(props[callback]).toHaveBeenCalledWith(given);
  });

  it('asks before lowering "Versions kept", and not before raising it', async () => {
    const { props, mounted } = show();
    const root = await mounted;
    const select = root.querySelector('select')!;
    expect(select.value).toBe('3');
    expect([...select.options].map((one) => one.text)[0]).toBe('1 (only the latest)');

    await choose(select, '1');
    const question =
      'Keeping 1 will delete older versions of every file in this folder now. Continue?';
    expect(pageText(root)).toContain(question);
    expect(props.onSetKeep).not.toHaveBeenCalled();
    await click(button(root, 'Cancel'));
    expect(pageText(root)).not.toContain(question);
    expect(props.onSetKeep).not.toHaveBeenCalled();

    await choose(select, '1');
    await click(button(root, 'Continue'));
    expect(props.onSetKeep).toHaveBeenCalledWith(1);

    await choose(select, '5');
    expect(pageText(root)).not.toContain('Continue?');
    expect(props.onSetKeep).toHaveBeenLastCalledWith(5);
  });

  it('offers only downloads and the version list in a read-only folder', async () => {
    const { props, mounted } = show({ readOnly: true });
    const root = await mounted;
    expect(root.querySelector('select')).toBeNull();
    expect(pageText(root)).toContain('Keeps 3 versions');
    for (const label of ['Upload files', 'New subfolder', 'Record audio', 'Record video'])
      expect(queryButton(root, label)).toBeUndefined();

    await click(tile(root, 'Lease.pdf, 2 KB'));
    for (const label of ['Rename', 'New version', 'Delete file'])
      expect(queryButton(root, label)).toBeUndefined();
    await click(button(root, 'Download'));
    expect(props.onDownload).toHaveBeenCalledWith(lease);

    await click(button(root, 'Versions (2)'));
    const list = root.querySelector<HTMLElement>('[aria-label="Earlier versions of Lease.pdf"]')!;
    expect(queryButton(list, 'Restore')).toBeUndefined();
    expect(queryButton(list, 'Delete')).toBeUndefined();
    await click(button(list, 'Download'));
    expect(props.onDownloadVersion).toHaveBeenCalledWith(lease, lease.value.versions![0]);

    const view = root.querySelector<HTMLElement>('.document-folder')!;
    await act(() => void view.dispatchEvent(dragEvent('dragenter', [new File(['x'], 'x.txt')])));
    await act(() => void view.dispatchEvent(dragEvent('drop', [new File(['x'], 'x.txt')])));
    expect(pageText(root)).not.toContain('Drop to upload');
    expect(props.onUpload).not.toHaveBeenCalled();
  });

  it('shows the veil while files are dragged over and uploads what is dropped', async () => {
    const { props, mounted } = show({ items: [], folders: [papers] });
    const root = await mounted;
    expect(pageText(root)).toContain('Drop files here, or use Upload files.');
    const view = root.querySelector<HTMLElement>('.document-folder')!;
    const files = [new File(['one'], 'one.txt'), new File(['two'], 'two.txt')];

    await act(() => void view.dispatchEvent(dragEvent('dragenter', files)));
    expect(pageText(root)).toContain('Drop to upload to Papers');
    const child = root.querySelector<HTMLElement>('.document-bar')!;
    await act(() => void view.dispatchEvent(dragEvent('dragleave', files, child)));
    expect(pageText(root)).toContain('Drop to upload to Papers');
    await act(() => void view.dispatchEvent(dragEvent('dragleave', files, null)));
    expect(pageText(root)).not.toContain('Drop to upload');

    await act(() => void view.dispatchEvent(dragEvent('dragenter', files)));
    await act(() => void view.dispatchEvent(dragEvent('drop', files)));
    expect(props.onUpload).toHaveBeenCalledWith(files);
    expect(pageText(root)).not.toContain('Drop to upload');
  });

  it('renames with the trimmed name and asks before deleting a version', async () => {
    const { props, mounted } = show();
    const root = await mounted;
    await click(tile(root, 'Lease.pdf, 2 KB'));
    await click(button(root, 'Rename'));
    const input = root.querySelector<HTMLInputElement>('#document-name')!;
    await act(() => {
      input.value = '  Lease 2026.pdf ';
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await click(button(root, 'Save'));
    expect(props.onRename).toHaveBeenCalledWith(lease, 'Lease 2026.pdf');

    await click(button(root, 'Versions (2)'));
    const list = root.querySelector<HTMLElement>('[aria-label="Earlier versions of Lease.pdf"]')!;
    await click(list.querySelectorAll<HTMLButtonElement>('button')[2]!);
    expect(pageText(root)).toContain('Delete this version for good?');
    expect(props.onDeleteVersion).not.toHaveBeenCalled();
    await click(button(list, 'Delete'));
    expect(props.onDeleteVersion).toHaveBeenCalledWith(lease, lease.value.versions![0]);

    await click(tile(root, 'Clip.webm, 2 KB'));
    expect(root.querySelector('[aria-label="Earlier versions of Lease.pdf"]')).toBeNull();
    await click(button(root, 'Delete file'));
    await click(button(root, 'Delete it for good'));
    expect(props.onDelete).toHaveBeenCalledWith(clip);
  });
});

describe('DocumentFolderView with a hundred thousand documents', () => {
  const many = Array.from({ length: 100_000 }, (_, n) =>
    doc(`d${n}`, `File ${String(n + 1).padStart(6, '0')}`),
  );
  const entries = (root: HTMLElement) => [...root.querySelectorAll('.document-entries li')];
  const focused = () => document.activeElement?.closest('li')?.getAttribute('aria-posinset');
  const press = (key: string) =>
    act(() => {
      document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
    });

  afterEach(() => vi.restoreAllMocks());

  // Tiles of at least 132 pixels with 8 between them: four fit in 600.
  it.each([
    [
      'List',
      ['ArrowDown', 'ArrowRight', 'End', 'ArrowUp', 'Home'],
      ['2', '2', '100000', '99999', '1'],
    ],
    [
      'Tiles',
      ['ArrowDown', 'ArrowRight', 'End', 'ArrowUp', 'Home'],
      ['5', '6', '100000', '99996', '1'],
    ],
  ])('draws a bounded number as %s, and keys reach every end', async (mode, keys, places) => {
    vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(600);
    const root = await show({ items: many, folders: [papers] }).mounted;
    await click(button(root, mode));
    expect(entries(root).length).toBeGreaterThan(0);
    expect(entries(root).length).toBeLessThan(100);
    expect(entries(root)[0]!.getAttribute('aria-setsize')).toBe('100000');

    await act(() => entries(root)[0]!.querySelector('button')!.focus());
    for (const [step, key] of keys.entries()) {
      await press(key);
      expect([key, focused()]).toEqual([key, places[step]]);
    }
    expect(entries(root).length).toBeLessThan(100);
    expect(document.activeElement?.getAttribute('aria-label')).toBe('File 000001, No file');
  });

  it('selecting draws again only the entries that changed', async () => {
    const root = await show({ items: many, folders: [papers] }).mounted;
    const drawn = vi.spyOn(rules, 'documentMeta');
    await click(tile(root, 'File 000003, No file'));
    // The chosen entry, and the first, which Tab reached until now.
    expect(drawn).toHaveBeenCalledTimes(2);
    drawn.mockClear();
    await click(tile(root, 'File 000005, No file'));
    expect(drawn).toHaveBeenCalledTimes(2);
  });
});
