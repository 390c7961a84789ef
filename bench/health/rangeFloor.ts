// The floor of the breach check's requests: as many range requests as the
// page sent, from a Node process of their own against the same service, as
// many at a time as the check sends, each answer read whole. Reads the job as
// JSON on stdin and prints the time in ms.
import { randomInt } from 'node:crypto';
import { text } from 'node:stream/consumers';
import { rangeRequestsAtOnce } from '../../web/core/health/breachCheck';

const { range, requests } = JSON.parse(await text(process.stdin)) as {
  range: string;
  requests: number;
};
let next = 0;
const lane = async () => {
  while (next < requests) {
    next += 1;
    const prefix = randomInt(0x100000).toString(16).toUpperCase().padStart(5, '0');
    const response = await fetch(`${range}/range/${prefix}`, {
      headers: { 'Add-Padding': 'true' },
    });
    if (!response.ok) throw new Error(`range ${prefix}: ${response.status}`);
    await response.text();
  }
};
const start = performance.now();
await Promise.all(Array.from({ length: rangeRequestsAtOnce }, lane));
console.log(Math.round(performance.now() - start));
