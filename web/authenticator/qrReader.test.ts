import { describe, expect, it, vi } from 'vitest';
import {
  cameraSentence,
  decodeQr,
  NO_CODE_SENTENCE,
  NOT_PICTURE_SENTENCE,
  openCamera,
  pictureText,
  scaledSize,
  watchFrames,
  type Pixels,
} from './qrReader';
import { qrPixels } from './qrTesting';

const blank = (): Pixels => ({
  data: new Uint8ClampedArray(64 * 64 * 4).fill(255),
  width: 64,
  height: 64,
});

const uri = 'otpauth://totp/ACME:ann@example.com?secret=JBSWY3DPEHPK3PXP&issuer=ACME';

describe('decodeQr', () => {
  it.each([
    { how: 'dark on light', inverted: false },
    { how: 'light on dark', inverted: true },
  ])('reads a code drawn $how', ({ inverted }) => {
    expect(decodeQr(qrPixels(uri, { inverted }))).toBe(uri);
  });

  it('answers null for a picture without a code', () => {
    expect(decodeQr(blank())).toBeNull();
  });
});

describe('scaledSize', () => {
  it.each([
    { width: 800, height: 600, expected: { width: 800, height: 600 } },
    { width: 3200, height: 2400, expected: { width: 1600, height: 1200 } },
    { width: 1000, height: 4000, expected: { width: 400, height: 1600 } },
    { width: 1600, height: 1600, expected: { width: 1600, height: 1600 } },
  ])('$width×$height becomes at most 1,600 on its longer side', ({ width, height, expected }) => {
    expect(scaledSize(width, height)).toEqual(expected);
  });
});

describe('pictureText', () => {
  it.each([
    {
      what: 'a picture without a code',
      file: new Blob(['x'], { type: 'image/png' }),
      load: async () => blank(),
      sentence: NO_CODE_SENTENCE,
    },
    {
      what: 'a file that is not a picture',
      file: new Blob(['hello'], { type: 'text/plain' }),
      load: async () => qrPixels(uri),
      sentence: NOT_PICTURE_SENTENCE,
    },
    {
      what: 'a picture the browser cannot read',
      file: new Blob(['x'], { type: 'image/png' }),
      load: () => import('./qrReader').then((reader) => reader.loadPicture(new Blob(['x']))),
      sentence: NOT_PICTURE_SENTENCE,
    },
  ])('$what fails with its sentence', async ({ file, load, sentence }) => {
    await expect(pictureText(file, load)).rejects.toThrow(sentence);
  });

  it('reads the code of a picture', async () => {
    await expect(
      pictureText(new Blob(['x'], { type: 'image/png' }), async () => qrPixels(uri)),
    ).resolves.toBe(uri);
  });
});

describe('camera', () => {
  it('asks for the rear camera as a preference, video only', async () => {
    const stream = {} as MediaStream;
    const getUserMedia = vi.fn(async () => stream);
    await expect(openCamera({ getUserMedia })).resolves.toBe(stream);
    expect(getUserMedia).toHaveBeenCalledWith({
      audio: false,
      video: { facingMode: { ideal: 'environment' } },
    });
  });

  it.each([
    { name: 'NotFoundError', sentence: 'No camera was found.' },
    { name: 'OverconstrainedError', sentence: 'No camera was found.' },
    { name: 'NotAllowedError', sentence: 'Tessalock was not allowed to use the camera.' },
    { name: 'NotReadableError', sentence: 'Tessalock was not allowed to use the camera.' },
  ])('a refusal named $name reads "$sentence"', async ({ name, sentence }) => {
    expect(cameraSentence({ name })).toBe(sentence);
    const getUserMedia = vi.fn(() => Promise.reject(new DOMException('no', name)));
    await expect(openCamera({ getUserMedia })).rejects.toThrow(sentence);
  });

  it('a browser without cameras says so', async () => {
    await expect(openCamera(undefined)).rejects.toThrow('This browser cannot use a camera.');
  });
});

describe('watchFrames', () => {
  it('decodes a frame every 250 ms until a code is found', () => {
    vi.useFakeTimers();
    try {
      const answers = [null, null, 'otpauth://totp/X?secret=AAAA'];
      const read = vi.fn(() => answers.shift() ?? null);
      const found = vi.fn();
      watchFrames({} as HTMLVideoElement, found, read);
      vi.advanceTimersByTime(749);
      expect(read).toHaveBeenCalledTimes(2);
      vi.advanceTimersByTime(1);
      expect(found).toHaveBeenCalledWith('otpauth://totp/X?secret=AAAA');
      vi.advanceTimersByTime(1000);
      expect(read).toHaveBeenCalledTimes(3);
    } finally {
      vi.useRealTimers();
    }
  });

  it('stops looking when told', () => {
    vi.useFakeTimers();
    try {
      const read = vi.fn(() => null);
      const stop = watchFrames({} as HTMLVideoElement, vi.fn(), read);
      vi.advanceTimersByTime(500);
      stop();
      vi.advanceTimersByTime(1000);
      expect(read).toHaveBeenCalledTimes(2);
    } finally {
      vi.useRealTimers();
    }
  });
});
