/** The geometry and colour rules of the photo editor, free of any canvas. */

export interface Crop {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface Point {
  x: number;
  y: number;
}

export const fullCrop: Crop = { x: 0, y: 0, w: 1, h: 1 };
export const minCropSide = 0.02;
export const maxPreviewSide = 640;
export const jpegQuality = 0.92;

export const cropRatios: readonly { label: string; ratio: number | null }[] = [
  { label: 'Free', ratio: null },
  { label: 'Square', ratio: 1 },
  { label: '4:3', ratio: 4 / 3 },
  { label: '16:9', ratio: 16 / 9 },
  { label: '3:4', ratio: 3 / 4 },
];

const within = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

export function clampCrop({ x, y, w, h }: Crop): Crop {
  const cw = within(w, minCropSide, 1);
  const ch = within(h, minCropSide, 1);
  return { x: within(x, 0, 1 - cw), y: within(y, 0, 1 - ch), w: cw, h: ch };
}

/**
 * The crop from the corner where the drag started to the pointer, as fractions of the
 * picture; with a ratio (width over height, in pixels of the working size W × H) the
 * rectangle shrinks on one side to match it.
 */
export function dragCrop(
  start: Point,
  now: Point,
  ratio: number | null,
  width: number,
  height: number,
): Crop {
  let a = Math.abs(now.x - start.x);
  let h = Math.abs(now.y - start.y);
  if (ratio) {
    const c = (a * width) / ratio / height;
    if (c <= h) h = c;
    else a = (h * height * ratio) / width;
  }
  const x = now.x < start.x ? start.x - a : start.x;
  const y = now.y < start.y ? start.y - h : start.y;
  return clampCrop({ x, y, w: a, h });
}

/** Fits a crop to a new ratio, from its top-left corner towards its bottom-right one. */
export function refitCrop(crop: Crop, ratio: number | null, width: number, height: number): Crop {
  if (!ratio) return crop;
  const end = { x: Math.min(1, crop.x + crop.w), y: Math.min(1, crop.y + crop.h) };
  return dragCrop({ x: crop.x, y: crop.y }, end, ratio, width, height);
}

export function cropToPixels(crop: Crop, width: number, height: number): Crop {
  return {
    x: Math.round(crop.x * width),
    y: Math.round(crop.y * height),
    w: Math.max(1, Math.round(crop.w * width)),
    h: Math.max(1, Math.round(crop.h * height)),
  };
}

export const isFullCrop = (crop: Crop): boolean =>
  crop.x === 0 && crop.y === 0 && crop.w === 1 && crop.h === 1;

const jpegSources = new Set(['image/jpeg', 'image/jpg', 'image/webp', 'image/avif', 'image/bmp']);

/** Photos stay photos; everything else is saved losslessly. */
export const editedType = (type: string): 'image/jpeg' | 'image/png' =>
  jpegSources.has(type) ? 'image/jpeg' : 'image/png';

export function editedName(name: string, type: string): string {
  let base = name || 'photo';
  const dot = base.lastIndexOf('.');
  if (dot > 0) base = base.slice(0, dot);
  base = base.replace(/ \(edited\)$/, '');
  return `${base} (edited).${editedType(type) === 'image/jpeg' ? 'jpg' : 'png'}`;
}

/** Normalises quarter turns into 0..3. */
export const quarterTurns = (turns: number): number => ((turns % 4) + 4) % 4;

/**
 * Brightness then contrast, in per cent, as the CSS filter functions define them: each a
 * linear transfer per colour channel, the result of each step kept within 0..255. Alpha
 * is left alone.
 */
export function adjustPixels(data: Uint8ClampedArray, brightness: number, contrast: number): void {
  if (brightness === 100 && contrast === 100) return;
  const b = brightness / 100;
  const c = contrast / 100;
  const table = new Uint8ClampedArray(256);
  for (let v = 0; v < 256; v++) {
    const bright = Math.min(255, v * b);
    table[v] = (bright - 127.5) * c + 127.5;
  }
  for (let i = 0; i < data.length; i += 4) {
    data[i] = table[data[i]!]!;
    data[i + 1] = table[data[i + 1]!]!;
    data[i + 2] = table[data[i + 2]!]!;
  }
}
