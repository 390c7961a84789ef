// @vitest-environment happy-dom
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { button, mount, pageText, unmountAll } from '../../ui/testing';
import { PhotoEditor } from './PhotoEditor';

let decodes: boolean;
beforeEach(() => {
  decodes = true;
  vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:test/1');
  vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => {});
  vi.spyOn(HTMLImageElement.prototype, 'decode').mockImplementation(function (
    this: HTMLImageElement,
  ) {
    Object.defineProperty(this, 'naturalWidth', { value: 400 });
    Object.defineProperty(this, 'naturalHeight', { value: 200 });
    return decodes ? Promise.resolve() : Promise.reject(new Error('EncodingError'));
  });
});
afterEach(async () => {
  await unmountAll();
  vi.restoreAllMocks();
});

const settle = () => act(() => new Promise((done) => setTimeout(done, 0)));

async function editor(canReplace = true) {
  const onSave = vi.fn();
  const onClose = vi.fn();
  const root = await mount(
    <PhotoEditor
      bytes={new Uint8Array([1])}
      name="beach.jpg"
      type="image/jpeg"
      canReplace={canReplace}
      onSave={onSave}
      onClose={onClose}
    />,
  );
  await settle();
  return { root, onSave, onClose };
}

async function drag(root: HTMLElement, from: [number, number], to: [number, number]) {
  const stage = root.querySelector<HTMLElement>('.photo-stage')!;
  stage.getBoundingClientRect = () => ({ left: 0, top: 0, width: 400, height: 200 }) as DOMRect;
  const pointer = (type: string, [clientX, clientY]: [number, number]) =>
    act(
      () =>
        void stage.dispatchEvent(
          new PointerEvent(type, { clientX, clientY, pointerId: 1, bubbles: true }),
        ),
    );
  await pointer('pointerdown', from);
  await pointer('pointermove', to);
  await pointer('pointerup', to);
}

describe('PhotoEditor', () => {
  it('starts untouched, with nothing to reset or save', async () => {
    const { root } = await editor();
    expect(root.querySelector('[role=dialog]')!.getAttribute('aria-label')).toBe('Photo editor');
    expect(pageText(root)).toContain('Drag on the photo to crop it.');
    for (const label of ['Reset', 'Save a copy', 'Replace original', 'Clear crop'])
      expect(button(root, label).disabled, label).toBe(true);
    expect(button(root, 'Cancel').disabled).toBe(false);
    expect(button(root, 'Free').getAttribute('aria-pressed')).toBe('true');
  });

  it('crops by dragging, in pixels, and a turn returns to the full picture', async () => {
    const { root } = await editor(false);
    expect(root.textContent).not.toContain('Replace original');
    await drag(root, [300, 150], [100, 50]);
    expect(pageText(root)).toContain('Crop 200 × 100');
    expect(root.querySelector('[aria-label="Crop area"]')).not.toBeNull();
    expect(button(root, 'Clear crop').disabled).toBe(false);
    await act(() => button(root, 'Square').click());
    expect(pageText(root)).toContain('Crop 100 × 100');
    await act(() => button(root, 'Rotate right').click());
    expect(pageText(root)).toContain('Drag on the photo to crop it.');
    expect(button(root, 'Reset').disabled).toBe(false);
    await act(() => button(root, 'Reset').click());
    expect(button(root, 'Save a copy').disabled).toBe(true);
    expect(button(root, 'Free').getAttribute('aria-pressed')).toBe('true');
  });

  it('says when the picture cannot be decoded', async () => {
    decodes = false;
    const { root, onClose } = await editor();
    expect(root.querySelector('[role=alert]')!.textContent).toBe(
      'This picture could not be opened for editing.',
    );
    await act(() => button(root, 'Cancel').click());
    expect(onClose).toHaveBeenCalledOnce();
  });
});
