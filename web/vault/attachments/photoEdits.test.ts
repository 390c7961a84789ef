import { describe, expect, it } from 'vitest';
import {
  adjustPixels,
  clampCrop,
  cropToPixels,
  dragCrop,
  editedName,
  editedType,
  quarterTurns,
  refitCrop,
} from './photoEdits';

const close = (crop: Record<string, number>, expected: Record<string, number>) => {
  for (const [key, value] of Object.entries(expected)) expect(crop[key], key).toBeCloseTo(value, 6);
};

describe('crop', () => {
  it.each([
    [
      'free, down and right',
      { x: 0.1, y: 0.2 },
      { x: 0.5, y: 0.6 },
      null,
      { x: 0.1, y: 0.2, w: 0.4, h: 0.4 },
    ],
    [
      'free, up and left',
      { x: 0.5, y: 0.6 },
      { x: 0.1, y: 0.2 },
      null,
      { x: 0.1, y: 0.2, w: 0.4, h: 0.4 },
    ],
    // 400 × 200 picture: a square of 0.25 × 400 = 100 px needs h 0.5
    [
      'square, width limits',
      { x: 0, y: 0 },
      { x: 0.25, y: 0.9 },
      1,
      { x: 0, y: 0, w: 0.25, h: 0.5 },
    ],
    [
      'square, height limits',
      { x: 0, y: 0 },
      { x: 0.9, y: 0.5 },
      1,
      { x: 0, y: 0, w: 0.25, h: 0.5 },
    ],
    [
      'square, dragged left and up',
      { x: 0.9, y: 0.9 },
      { x: 0.1, y: 0.4 },
      1,
      { x: 0.65, y: 0.4, w: 0.25, h: 0.5 },
    ],
    // 2:1 is wider than 16:9: the width gives way
    [
      '16:9 from the corner',
      { x: 0, y: 0 },
      { x: 1, y: 1 },
      16 / 9,
      { x: 0, y: 0, w: 8 / 9, h: 1 },
    ],
  ])('%s', (_, start, now, ratio, expected) => {
    close({ ...dragCrop(start, now, ratio, 400, 200) }, expected);
  });

  it.each([
    [
      { x: -0.2, y: 0.5, w: 0.001, h: 2 },
      { x: 0, y: 0, w: 0.02, h: 1 },
    ],
    [
      { x: 0.9, y: 0.95, w: 0.5, h: 0.5 },
      { x: 0.5, y: 0.5, w: 0.5, h: 0.5 },
    ],
  ])('clamps %j', (crop, expected) => close({ ...clampCrop(crop) }, expected));

  it('refits to a new ratio from the top-left corner', () => {
    close(
      { ...refitCrop({ x: 0.5, y: 0, w: 0.6, h: 1 }, 1, 400, 200) },
      { x: 0.5, y: 0, w: 0.5, h: 1 },
    );
    const crop = { x: 0.1, y: 0.1, w: 0.3, h: 0.3 };
    expect(refitCrop(crop, null, 400, 200)).toBe(crop);
  });

  it.each([
    [
      { x: 0.1, y: 0.25, w: 0.5, h: 0.5 },
      { x: 40, y: 50, w: 200, h: 100 },
    ],
    [
      { x: 0, y: 0, w: 0.001, h: 0.001 },
      { x: 0, y: 0, w: 1, h: 1 },
    ],
  ])('in pixels of a 400 × 200 picture, %j is %j', (crop, pixels) =>
    expect(cropToPixels(crop, 400, 200)).toEqual(pixels),
  );

  it.each([
    [0, 0],
    [5, 1],
    [-1, 3],
    [-6, 2],
  ])('%i quarter turns are %i', (turns, normal) => expect(quarterTurns(turns)).toBe(normal));
});

describe('saved file', () => {
  it.each([
    ['holiday.jpeg', 'image/jpeg', 'image/jpeg', 'holiday (edited).jpg'],
    ['scan.webp', 'image/webp', 'image/jpeg', 'scan (edited).jpg'],
    ['old.bmp', 'image/bmp', 'image/jpeg', 'old (edited).jpg'],
    ['logo.png', 'image/png', 'image/png', 'logo (edited).png'],
    ['anim.gif', 'image/gif', 'image/png', 'anim (edited).png'],
    ['drawing.svg', 'image/svg+xml', 'image/png', 'drawing (edited).png'],
    ['me (edited).jpg', 'image/jpeg', 'image/jpeg', 'me (edited).jpg'],
    ['.hidden', 'image/png', 'image/png', '.hidden (edited).png'],
    ['', 'image/jpeg', 'image/jpeg', 'photo (edited).jpg'],
  ])('%s (%s) is saved as %s named %s', (name, type, out, named) => {
    expect(editedType(type)).toBe(out);
    expect(editedName(name, type)).toBe(named);
  });
});

describe('pixel adjustment', () => {
  // brightness b then contrast c: v → clamp(min(255, v·b) − 127.5)·c + 127.5
  it.each([
    [150, 100, [100, 200, 0, 77], [150, 255, 0, 77]],
    [100, 150, [100, 200, 127, 9], [86, 236, 127, 9]],
    [50, 50, [200, 10, 255, 255], [114, 66, 128, 255]],
    [150, 150, [60, 120, 90, 0], [71, 206, 139, 0]],
    [100, 100, [1, 2, 3, 4], [1, 2, 3, 4]],
  ])('brightness %i%% and contrast %i%%', (b, c, pixel, expected) => {
    const data = new Uint8ClampedArray(pixel);
    adjustPixels(data, b, c);
    expect([...data]).toEqual(expected);
  });
});
