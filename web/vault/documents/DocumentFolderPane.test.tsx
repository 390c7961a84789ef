// @vitest-environment happy-dom
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppContext, idleAppContext } from '../../pageKit/AppContext';
import * as operations from '../../core/operations';
import type { SavedItem } from '../../core/operations';
import { button, click, mount, unmountAll } from '../../ui/testing';
import type { DocumentHost, PageFolder } from '../page/seams';
import { DocumentFolderPane } from './DocumentFolderPane';

vi.mock('../../core/operations', async (original) => ({
  ...(await original<typeof import('../../core/operations')>()),
  createDocument: vi.fn(),
  deleteDocument: vi.fn(async () => {}),
  downloadFile: vi.fn(async () => new Uint8Array([1, 2, 3])),
  listItems: vi.fn(),
  setFolderKeep: vi.fn(),
  trimDocumentVersions: vi.fn(async () => 0),
}));
const ops = vi.mocked(operations);

const papers = {
  id: 'p',
  vaultId: 'v',
  name: 'Papers',
  kind: 'folder',
  parentId: null,
  key: new Uint8Array(32),
  keyVersion: 1,
  readOnly: false,
} as PageFolder;

const doc = (id: string, title: string, type = 'document'): SavedItem =>
  ({
    id,
    version: 1,
    value: {
      type,
      title,
      fields: {},
      attachments: [{ fileId: `${id}-f`, name: title, type: 'application/pdf', size: 5 }],
    },
  }) as unknown as SavedItem;

let items: SavedItem[];
let host: DocumentHost;
let order: string[];

beforeEach(() => {
  vi.clearAllMocks();
  order = [];
  items = [doc('a', 'Lease.pdf'), doc('n', 'A note', 'note')];
  host = {
    folder: papers,
    readOnly: false,
    run: async (action) => action(),
    upload: async (files, each) => {
      for (const file of files) await each(file, () => {});
    },
    uploadVersion: async (file, each) => {
      await each(file, () => {});
    },
    download: vi.fn(async () => 'saved'),
    folders: [papers],
    get items() {
      return items;
    },
    setItems: (update) => {
      items = update(items);
    },
    folderChanged: vi.fn((next) => order.push(`changed ${next.keep}`)),
  };
  ops.setFolderKeep.mockImplementation(async (_http, folder, keep) => {
    order.push(`keep ${keep}`);
    return { ...folder, keep: Number(keep) };
  });
  ops.trimDocumentVersions.mockImplementation(async (_http, folder, list) => {
    order.push(`trim ${folder.keep} ${list.map((one) => one.id).join()}`);
    return 0;
  });
  ops.listItems.mockImplementation(async () => {
    order.push('list');
    return { access: 'write', items: [doc('a', 'Lease v2.pdf')] };
  });
});
afterEach(unmountAll);

const show = () =>
  mount(
    <AppContext.Provider value={idleAppContext()}>
      <DocumentFolderPane host={host} />
    </AppContext.Provider>,
  );

describe('DocumentFolderPane', () => {
  it('stores a raised keep, trims the documents under it, then lists the items again', async () => {
    const root = await show();
    const select = root.querySelector('select')!;
    await act(() => {
      select.value = '5';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await vi.waitFor(() => expect(order).toContain('list'));
    expect(order).toEqual(['keep 5', 'changed 5', 'trim 5 a', 'list']);
    expect(items.map((one) => one.value.title)).toEqual(['Lease v2.pdf']);
  });

  it('uploads each file as a document, replacing one of the same id', async () => {
    ops.createDocument
      .mockResolvedValueOnce(doc('b', 'one.txt'))
      .mockResolvedValueOnce(doc('a', 'Lease.pdf (new)'));
    const root = await show();
    const files = [new File(['1'], 'one.txt', { type: 'text/plain' }), new File(['2'], 'two.txt')];
    const chooser = root.querySelector<HTMLInputElement>('input[aria-label="Files to upload"]')!;
    Object.defineProperty(chooser, 'files', { value: files, configurable: true });
    await act(() => void chooser.dispatchEvent(new Event('change', { bubbles: true })));
    await vi.waitFor(() => expect(ops.createDocument).toHaveBeenCalledTimes(2));
    expect(ops.createDocument.mock.calls.map((call) => call[2].name)).toEqual([
      'one.txt',
      'two.txt',
    ]);
    expect(items.map((one) => `${one.id} ${one.value.title}`)).toEqual([
      'a Lease.pdf (new)',
      'n A note',
      'b one.txt',
    ]);
  });

  it('saves a download under its name and type and drops a deleted document', async () => {
    const root = await show();
    await click(root.querySelector<HTMLElement>('[aria-label="Lease.pdf, 5 B"]')!);
    await click(button(root, 'Download'));
    await vi.waitFor(() =>
      expect(host.download).toHaveBeenCalledWith(
        'Lease.pdf',
        'application/pdf',
        new Uint8Array([1, 2, 3]),
      ),
    );
    await click(button(root, 'Delete file'));
    await click(button(root, 'Delete it for good'));
    await vi.waitFor(() => expect(items.map((one) => one.id)).toEqual(['n']));
    expect(ops.deleteDocument).toHaveBeenCalledWith(expect.anything(), doc('a', 'Lease.pdf'));
  });
});
