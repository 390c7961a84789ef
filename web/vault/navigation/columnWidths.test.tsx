// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { act } from 'preact/test-utils';
import { mount, unmountAll } from '../../ui/testing';
import { clampColumn, ColumnResizer, readWidths, useColumnWidths } from './columnWidths';

afterEach(async () => {
  await unmountAll();
  localStorage.clear();
});

function Columns() {
  const cols = useColumnWidths('widths', [240, 320]);
  return (
    <div>
      <ColumnResizer cols={cols} i={0} />
      <ColumnResizer cols={cols} i={1} />
    </div>
  );
}

describe('column widths', () => {
  it.each([
    ['[300,400]', [300, 400]],
    ['[300]', [240, 320]],
    ['[300,"400"]', [240, 320]],
    ['[300,null]', [240, 320]],
    ['{"a":1}', [240, 320]],
    ['nonsense', [240, 320]],
  ])('reads %s as %j', (stored, widths) => {
    localStorage.setItem('widths', stored);
    expect(readWidths('widths', [240, 320])).toEqual(widths);
  });

  it.each([
    [50, 120],
    [200.6, 201],
    [9000, 720],
  ])('clamps %d to %d', (px, clamped) => expect(clampColumn(px)).toBe(clamped));

  it('sets the grid, drags with a stored result, and stores what the arrows move', async () => {
    const body = document.createElement('div');
    body.className = 'shell-body';
    document.body.append(body);
    const root = await mount(<Columns />);
    expect(body.style.gridTemplateColumns).toBe('240px 320px minmax(0, 1fr)');
    const first = root.querySelector<HTMLElement>('[aria-label="Resize column 1"]')!;
    expect(first.getAttribute('role')).toBe('separator');
    expect(first.tabIndex).toBe(0);
    const pointer = (type: string, clientX: number) =>
      act(
        () =>
          void first.dispatchEvent(
            new PointerEvent(type, { clientX, pointerId: 1, bubbles: true }),
          ),
      );
    await pointer('pointerdown', 100);
    await pointer('pointermove', 160);
    expect(localStorage.getItem('widths')).toBeNull();
    await pointer('pointerup', 160);
    expect(localStorage.getItem('widths')).toBe('[300,320]');
    const key = (key: string) =>
      act(() => void first.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true })));
    await key('ArrowLeft');
    expect(localStorage.getItem('widths')).toBe('[280,320]');
    await key('ArrowLeft');
    expect(body.style.gridTemplateColumns).toBe('260px 320px minmax(0, 1fr)');
    expect(localStorage.getItem('widths')).toBe('[260,320]');
    await key('ArrowUp');
    expect(localStorage.getItem('widths')).toBe('[260,320]');
    await key('ArrowRight');
    expect(readWidths('widths', [240, 320])).toEqual([280, 320]);
    await unmountAll();
    expect(body.style.gridTemplateColumns).toBe('');
  });
});
