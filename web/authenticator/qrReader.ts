import jsQR from 'jsqr';
import { Problem } from '../ui/runner';

/** Pixels as a canvas gives them: RGBA, four bytes a pixel. */
export interface Pixels {
  data: Uint8ClampedArray;
  width: number;
  height: number;
}

export const NO_CODE_SENTENCE =
  'No QR code was found in that picture. Try a sharper or larger one.';
export const NOT_PICTURE_SENTENCE = 'That file is not a picture this browser can read.';
export const NO_CAMERA_API_SENTENCE = 'This browser cannot use a camera.';
export const NO_CAMERA_SENTENCE = 'No camera was found.';
export const CAMERA_REFUSED_SENTENCE = 'Tessalock was not allowed to use the camera.';

/** A picture's longer side is brought down to this many pixels before decoding. */
export const maxPictureSide = 1600;
/** How often a camera frame is decoded, in milliseconds. */
export const frameEveryMs = 250;

/** The text of the first QR code in the pixels, dark on light or light on dark; null when none. */
export function decodeQr(pixels: Pixels): string | null {
  const found = jsQR(pixels.data, pixels.width, pixels.height, {
    inversionAttempts: 'attemptBoth',
  });
  return found?.data ? found.data : null;
}

/** The size to draw a picture at so that its longer side is at most `maxPictureSide`. */
export function scaledSize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(1, maxPictureSide / Math.max(width, height, 1));
  return {
    width: Math.max(1, Math.round(width * scale)),
    height: Math.max(1, Math.round(height * scale)),
  };
}

type Drawable = CanvasImageSource & { width: number; height: number };

/** Draws an image or frame at the given size and reads its pixels back. */
export function pixelsOf(source: CanvasImageSource, width: number, height: number): Pixels {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  if (!context) throw new Problem(NOT_PICTURE_SENTENCE);
  context.drawImage(source, 0, 0, width, height);
  return context.getImageData(0, 0, width, height);
}

/** The picture file's pixels, scaled down; a file that is no picture fails with its sentence. */
export async function loadPicture(file: Blob): Promise<Pixels> {
  let image: Drawable;
  try {
    image = await createImageBitmap(file);
  } catch {
    throw new Problem(NOT_PICTURE_SENTENCE);
  }
  const size = scaledSize(image.width, image.height);
  try {
    return pixelsOf(image, size.width, size.height);
  } finally {
    (image as Partial<ImageBitmap>).close?.();
  }
}

/** The text of the QR code in a picture file. */
export async function pictureText(
  file: Blob,
  load: (file: Blob) => Promise<Pixels> = loadPicture,
): Promise<string> {
  if (file.type && !file.type.startsWith('image/')) throw new Problem(NOT_PICTURE_SENTENCE);
  const text = decodeQr(await load(file));
  if (text === null) throw new Problem(NO_CODE_SENTENCE);
  return text;
}

/** The sentence for a camera that could not be started. */
export function cameraSentence(failure: unknown): string {
  const name = (failure as { name?: unknown } | null)?.name;
  if (name === 'NotFoundError' || name === 'OverconstrainedError') return NO_CAMERA_SENTENCE;
  return CAMERA_REFUSED_SENTENCE;
}

/** The rear camera when there is one, any camera otherwise; video only. */
export async function openCamera(
  media: Pick<MediaDevices, 'getUserMedia'> | undefined = globalThis.navigator?.mediaDevices,
): Promise<MediaStream> {
  if (!media?.getUserMedia) throw new Problem(NO_CAMERA_API_SENTENCE);
  try {
    return await media.getUserMedia({
      audio: false,
      video: { facingMode: { ideal: 'environment' } },
    });
  } catch (failure) {
    throw new Problem(cameraSentence(failure));
  }
}

/** Ends every track of the stream, so the camera is let go. */
export function releaseCamera(stream: MediaStream | null): void {
  for (const track of stream?.getTracks() ?? []) track.stop();
}

/**
 * Decodes the video's current frame every `frameEveryMs` until a QR code is
 * found; answers a function that stops looking. The wait runs from the end of
 * one decoding to the next, so a slow decoder never keeps the page busy.
 */
export function watchFrames(
  video: HTMLVideoElement,
  found: (text: string) => void,
  read: (video: HTMLVideoElement) => string | null = frameText,
): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let stopped = false;
  const next = () => {
    timer = setTimeout(() => {
      if (stopped) return;
      const text = read(video);
      if (text === null) next();
      else found(text);
    }, frameEveryMs);
  };
  next();
  return () => {
    stopped = true;
    clearTimeout(timer);
  };
}

/** A camera frame's longer side is brought down to this many pixels before decoding. */
const maxFrameSide = 800;

function frameText(video: HTMLVideoElement): string | null {
  if (video.readyState < 2 || !video.videoWidth) return null;
  const scale = Math.min(1, maxFrameSide / Math.max(video.videoWidth, video.videoHeight));
  const size = {
    width: Math.round(video.videoWidth * scale),
    height: Math.round(video.videoHeight * scale),
  };
  return decodeQr(pixelsOf(video, size.width, size.height));
}
