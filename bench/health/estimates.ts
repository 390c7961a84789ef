// The strength estimates of the health check beside those of the stock
// estimator (the same options, its own dictionary matchers) over a varied
// corpus: every score and guess count must be the same. Prints how many
// differ and the time per password of each.
import { ZxcvbnFactory } from '@zxcvbn-ts/core';
import {
  awkwardPasswords,
  passwordCorpus,
  printable,
  randomStrings,
} from '../../web/core/health/passwordCorpus';
import { estimatorOptions, strength } from '../../web/core/health/strength';
import { sized } from '../smoke';

const COUNT = Number(process.env.BENCH_ITEMS ?? sized(10_000, 60));

const corpus = [
  ...awkwardPasswords,
  ...passwordCorpus(Math.round(COUNT * 0.6), 3),
  ...randomStrings(Math.round(COUNT * 0.2), { longest: 32, seed: 4 }),
  // Random printable passwords of 20 characters, the health check's slowest common case.
  ...randomStrings(Math.round(COUNT * 0.2), {
    shortest: 20,
    longest: 20,
    seed: 5,
    alphabets: [printable],
  }),
];

const stock = new ZxcvbnFactory(estimatorOptions);
strength('');
stock.check('');

let stockMs = 0;
let fastMs = 0;
let scores = 0;
let guesses = 0;
for (const [index, password] of corpus.entries()) {
  let start = performance.now();
  const expected = stock.check(password);
  stockMs += performance.now() - start;
  start = performance.now();
  const actual = strength(password);
  fastMs += performance.now() - start;
  if (actual.score !== expected.score) scores += 1;
  if (!Object.is(actual.guesses, expected.guesses)) guesses += 1;
  if (actual.score !== expected.score || !Object.is(actual.guesses, expected.guesses))
    console.log(`differs: ${JSON.stringify(password)}`);
  if ((index + 1) % 1000 === 0) console.log(`${index + 1} of ${corpus.length}…`);
}
const each = (ms: number) => (ms / corpus.length).toFixed(2);
console.log(
  `${corpus.length} passwords: ${scores} scores and ${guesses} guess counts differ\n` +
    `per password: stock ${each(stockMs)} ms, health check ${each(fastMs)} ms ` +
    `(x${(stockMs / fastMs).toFixed(1)} faster)`,
);
if (scores || guesses) process.exitCode = 1;
