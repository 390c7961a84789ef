// @vitest-environment happy-dom
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import { mount, unmountAll } from '../../ui/testing';
import type { ImportNote } from '../protocol';
import { NoteList } from './NoteList';

afterEach(unmountAll);

const rows = (root: Element) => [...root.querySelectorAll<HTMLElement>('li')];

describe('NoteList', () => {
  it('draws a bounded number of a hundred thousand entries, each with its place, and keys reach the last', async () => {
    const notes: ImportNote[] = Array.from({ length: 100_000 }, (_, n) => ({
      title: `Note ${n + 1}`,
      reason: 'too_large',
    }));
    const root = await mount(<NoteList notes={notes} class="x" />);
    expect(rows(root).length).toBeGreaterThan(0);
    expect(rows(root).length).toBeLessThan(100);
    expect(rows(root)[0]!.getAttribute('aria-setsize')).toBe('100000');
    expect(rows(root)[0]!.textContent).toBe(
      'Note 1: larger than an item can be (1 MB), so Tessalock cannot save it',
    );
    const first = rows(root)[0]!;
    expect(first.tabIndex).toBe(0);
    await act(() => first.focus());
    await act(() => {
      first.dispatchEvent(new KeyboardEvent('keydown', { key: 'End', bubbles: true }));
    });
    expect(document.activeElement?.getAttribute('aria-posinset')).toBe('100000');
    expect(document.activeElement?.textContent).toContain('Note 100000:');
    expect(rows(root).length).toBeLessThan(100);
  });
});
