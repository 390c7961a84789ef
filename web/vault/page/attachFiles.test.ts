import { describe, expect, it, vi } from 'vitest';
import type { ServiceClient } from '../../core/api';
import { blankItem } from '../../core/items';
import * as operations from '../../core/operations';
import type { OpsFolder, SavedItem } from '../../core/operations';
import { attachFiles, saveEditedPhoto } from './attachFiles';

vi.mock('../../core/operations', async (original) => ({
  ...(await original<typeof import('../../core/operations')>()),
  attachFile: vi.fn(),
  removeAttachment: vi.fn(),
}));
const ops = vi.mocked(operations);

describe('attachFiles', () => {
  it('attaches each file to the item the previous attach answered', async () => {
    ops.attachFile.mockImplementation(async (_http, _folder, item, file) => ({
      ...item,
      version: item.version + 1,
      value: {
        ...item.value,
        attachments: [
          ...item.value.attachments,
          { fileId: file.name, name: file.name, type: '', size: 1 },
        ],
      },
    }));
    const item: SavedItem = { id: 'i1', version: 4, value: blankItem('note') };
    const seen: number[] = [];
    const files = ['a.png', 'b.webm'].map((name) => new File(['x'], name));
    const last = await attachFiles({} as ServiceClient, {} as OpsFolder, item, files, (one) =>
      seen.push(one.version),
    );
    expect(ops.attachFile.mock.calls.map((call) => call[2].version)).toEqual([4, 5]);
    expect(seen).toEqual([5, 6]);
    expect(last.value.attachments.map((one) => one.name)).toEqual(['a.png', 'b.webm']);
  });

  it.each([
    [false, ['attach'], 2],
    [true, ['attach', 'remove old'], 3],
  ])('stores an edited picture, replacing the original: %s', async (replace, steps, version) => {
    const done: string[] = [];
    ops.attachFile.mockImplementation(async (_http, _folder, item) => {
      done.push('attach');
      return { ...item, version: item.version + 1 };
    });
    ops.removeAttachment.mockImplementation(async (_http, _folder, item, fileId) => {
      done.push(`remove ${fileId}`);
      return { ...item, version: item.version + 1 };
    });
    const item: SavedItem = { id: 'i1', version: 1, value: blankItem('note') };
    const photo = { blob: new Blob(['p']), name: 'a-edited.png', type: 'image/png' };
    const saved = await saveEditedPhoto(
      {} as ServiceClient,
      {} as OpsFolder,
      item,
      photo,
      'old',
      replace,
    );
    expect(done).toEqual(steps);
    expect(saved.version).toBe(version);
    expect(ops.attachFile.mock.lastCall![3]).toMatchObject({
      name: 'a-edited.png',
      type: 'image/png',
    });
  });
});
