import { describe, expect, it, vi } from 'vitest';
import type { ServiceClient } from '../../core/api';
import { blankItem } from '../../core/items';
import * as operations from '../../core/operations';
import type { OpsFolder, SavedItem } from '../../core/operations';
import { attachFiles } from './attachFiles';

vi.mock('../../core/operations', async (original) => ({
  ...(await original<typeof import('../../core/operations')>()),
  attachFile: vi.fn(),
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
});
