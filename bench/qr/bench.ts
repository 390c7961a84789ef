// Benchmarks the QR encoder beside the qrcode package on the same texts.
import { performance } from 'node:perf_hooks';
import QRCode from 'qrcode';
import { qrMatrix } from '../../web/core/qr';
import { byteCapacity } from '../../web/core/qr/tables';
import { sized } from '../smoke';

const RUNS = Number(process.env.BENCH_RUNS ?? sized(300, 3));
const WARM_UP = sized(30, 1);

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle]! : (sorted[middle - 1]! + sorted[middle]!) / 2;
}

function medianMs(work: () => unknown): number {
  for (let i = 0; i < WARM_UP; i++) work();
  const times: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const start = performance.now();
    work();
    times.push(performance.now() - start);
  }
  return median(times);
}

/** A text that fills a version exactly, so that it needs that version and no smaller one. */
const textFor = (version: number) =>
  'otpauth://totp/Tessalock:anna@example.org?secret=JBSWY3DPEHPK3PXP&issuer=Tessalock&x='
    .repeat(8)
    .slice(0, byteCapacity(version));

console.log(`QR encoding, median of ${RUNS} runs (ms); the reference is the qrcode package`);
console.log('version  bytes  qrMatrix  qrcode  ratio');
for (const version of [1, 7, 14]) {
  const text = textFor(version);
  const bytes = new TextEncoder().encode(text);
  const ours = qrMatrix(text);
  const theirs = QRCode.create([{ data: bytes, mode: 'byte' }], { errorCorrectionLevel: 'M' });
  if (ours.length !== theirs.modules.size || theirs.version !== version) {
    throw new Error(`version ${version}: the two encoders chose different sizes`);
  }
  const own = medianMs(() => qrMatrix(text));
  const reference = medianMs(() =>
    QRCode.create([{ data: bytes, mode: 'byte' }], { errorCorrectionLevel: 'M' }),
  );
  console.log(
    `${String(version).padStart(7)}  ${String(bytes.length).padStart(5)}  ${own.toFixed(3).padStart(8)}  ` +
      `${reference.toFixed(3).padStart(6)}  ${(own / reference).toFixed(2).padStart(5)}`,
  );
}
