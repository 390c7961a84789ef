import { adjustPixels, cropToPixels, editedType, jpegQuality, type Crop } from './photoEdits';

export interface PhotoState {
  turns: number;
  flip: boolean;
  brightness: number;
  contrast: number;
}

/** Whether 2D contexts apply `filter`; where they do not, setting it does nothing at all. */
export const canvasFilters = (): boolean =>
  typeof CanvasRenderingContext2D !== 'undefined' && 'filter' in CanvasRenderingContext2D.prototype;

export function workingSize(image: { naturalWidth: number; naturalHeight: number }, turns: number) {
  const { naturalWidth: w, naturalHeight: h } = image;
  return turns % 2 ? { width: h, height: w } : { width: w, height: h };
}

/**
 * Draws the picture turned, mirrored and adjusted at `scale`. The mirroring acts on the
 * picture in its own orientation, before it is turned. Brightness and contrast go through
 * the context's filter where there is one, else through the pixels themselves.
 */
export function renderPhoto(
  image: HTMLImageElement,
  state: PhotoState,
  scale: number,
  canvas: HTMLCanvasElement = document.createElement('canvas'),
  useFilter = canvasFilters(),
): HTMLCanvasElement {
  const { width, height } = workingSize(image, state.turns);
  canvas.width = Math.max(1, Math.round(width * scale));
  canvas.height = Math.max(1, Math.round(height * scale));
  const context = canvas.getContext('2d');
  if (!context) return canvas;
  const adjusted = state.brightness !== 100 || state.contrast !== 100;
  if (useFilter && adjusted)
    context.filter = `brightness(${state.brightness}%) contrast(${state.contrast}%)`;
  context.translate(canvas.width / 2, canvas.height / 2);
  context.rotate((state.turns * Math.PI) / 2);
  if (state.flip) context.scale(-1, 1);
  const w = image.naturalWidth * scale;
  const h = image.naturalHeight * scale;
  context.drawImage(image, -w / 2, -h / 2, w, h);
  context.setTransform(1, 0, 0, 1, 0, 0);
  if (!useFilter && adjusted) {
    const pixels = context.getImageData(0, 0, canvas.width, canvas.height);
    adjustPixels(pixels.data, state.brightness, state.contrast);
    context.putImageData(pixels, 0, 0);
  }
  return canvas;
}

/** The edited picture at full size, cut to the crop and encoded for the source's type. */
export async function saveEdit(
  image: HTMLImageElement,
  state: PhotoState,
  crop: Crop,
  sourceType: string,
): Promise<Blob> {
  const full = renderPhoto(image, state, 1);
  const cut = cropToPixels(crop, full.width, full.height);
  const out = document.createElement('canvas');
  out.width = cut.w;
  out.height = cut.h;
  const context = out.getContext('2d');
  if (!context) throw new Error('This picture could not be saved.');
  const type = editedType(sourceType);
  if (type === 'image/jpeg') {
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, cut.w, cut.h);
  }
  context.drawImage(full, -cut.x, -cut.y);
  full.width = full.height = 0;
  return new Promise((resolve, reject) =>
    out.toBlob(
      (blob) => (blob ? resolve(blob) : reject(new Error('This picture could not be saved.'))),
      type,
      jpegQuality,
    ),
  );
}
