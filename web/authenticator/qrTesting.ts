// QR codes drawn as pixels, for tests.
import QRCode from 'qrcode';
import type { Pixels } from './qrReader';

/** The QR code of `text` drawn as RGBA pixels, dark on light unless inverted. */
export function qrPixels(text: string, { inverted = false, scale = 4 } = {}): Pixels {
  const { modules } = QRCode.create(text, { errorCorrectionLevel: 'M' });
  const border = 4;
  const side = (modules.size + 2 * border) * scale;
  const data = new Uint8ClampedArray(side * side * 4);
  for (let y = 0; y < side; y++) {
    for (let x = 0; x < side; x++) {
      const row = Math.floor(y / scale) - border;
      const column = Math.floor(x / scale) - border;
      const inside = row >= 0 && column >= 0 && row < modules.size && column < modules.size;
      const dark = inside && modules.get(row, column) === 1;
      const shade = dark !== inverted ? 0 : 255;
      data.set([shade, shade, shade, 255], (y * side + x) * 4);
    }
  }
  return { data, width: side, height: side };
}
