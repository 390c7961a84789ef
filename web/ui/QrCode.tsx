import { useMemo } from 'preact/hooks';
import { qrMatrix } from '../core/qr';

export interface QrCodeProps {
  text: string;
  /** The picture's accessible name. */
  label: string;
  /** Width and height in pixels. */
  size?: number;
  /** Light modules around the code. */
  quiet?: number;
}

/** One path rectangle per horizontal run of dark modules, shifted by the quiet zone. */
export function qrPath(matrix: number[][], quiet: number): string {
  let path = '';
  matrix.forEach((row, y) => {
    for (let x = 0; x < row.length;) {
      if (!row[x]) {
        x++;
        continue;
      }
      let length = 1;
      while (row[x + length]) length++;
      path += `M${x + quiet} ${y + quiet}h${length}v1h-${length}z`;
      x += length;
    }
  });
  return path;
}

/** A text drawn as a QR code, or a line asking to use the words when it cannot be drawn. */
export function QrCode({ text, label, size = 180, quiet = 4 }: QrCodeProps) {
  const drawn = useMemo(() => {
    try {
      return { matrix: qrMatrix(text) };
    } catch (error) {
      return { message: error instanceof Error ? error.message : String(error) };
    }
  }, [text]);
  if (!drawn.matrix) {
    return <p role="alert">Could not draw the QR code ({drawn.message}). Use the words instead.</p>;
  }
  const { matrix } = drawn;
  const side = matrix.length + 2 * quiet;
  return (
    <svg
      width={size}
      height={size}
      viewBox={`0 0 ${side} ${side}`}
      shape-rendering="crispEdges"
      role="img"
      aria-label={label}
      xmlns="http://www.w3.org/2000/svg"
    >
      <rect width={side} height={side} fill="#ffffff" />
      <path d={qrPath(matrix, quiet)} fill="#000000" />
    </svg>
  );
}
