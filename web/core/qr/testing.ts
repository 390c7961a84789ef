// Reads QR matrices back with a real decoder, zbarimg (Debian's zbar-tools), for the tests.
import { execFile } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);

/** The matrix as a binary PGM image: `scale` pixels a module, a quiet zone of `quiet` modules. */
export function matrixToPgm(matrix: number[][], scale = 4, quiet = 4): Uint8Array {
  const side = (matrix.length + 2 * quiet) * scale;
  const header = new TextEncoder().encode(`P5\n${side} ${side}\n255\n`);
  const image = new Uint8Array(header.length + side * side).fill(255);
  image.set(header);
  matrix.forEach((row, r) =>
    row.forEach((dark, c) => {
      if (!dark) return;
      for (let y = 0; y < scale; y++) {
        const start = header.length + ((r + quiet) * scale + y) * side + (c + quiet) * scale;
        image.fill(0, start, start + scale);
      }
    }),
  );
  return image;
}

/** Decodes an image file; the exact bytes of the one symbol found. */
export async function zbarDecodeFile(path: string): Promise<Uint8Array> {
  // -Sbinary hands back the bytes as they are; plain --raw would guess a character set.
  const { stdout } = await run('zbarimg', ['-q', '--raw', '-Sbinary', '--nodbus', path], {
    encoding: 'buffer',
  });
  return new Uint8Array(stdout);
}

/** Decodes image bytes with the given file extension. */
export async function zbarDecode(image: Uint8Array, extension: string): Promise<Uint8Array> {
  const dir = await mkdtemp(join(tmpdir(), 'qr-'));
  try {
    const path = join(dir, `code.${extension}`);
    await writeFile(path, image);
    return await zbarDecodeFile(path);
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

/** Decodes a matrix; the text zbarimg reads back, as UTF-8. */
export async function zbarDecodeMatrix(matrix: number[][]): Promise<string> {
  return new TextDecoder('utf-8', { fatal: true }).decode(
    await zbarDecode(matrixToPgm(matrix), 'pgm'),
  );
}
