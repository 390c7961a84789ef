// The size a benchmark runs at. By hand it runs at its full size; with BENCH_SMOKE=1 once at a
// tiny one, through the same code paths, so that the test run finds a broken benchmark in
// seconds. The figures of a smoke run say nothing about speed.
export const SMOKE = process.env.BENCH_SMOKE === '1';

/** `full`, or `smoke` when BENCH_SMOKE=1. */
export const sized = <T>(full: T, smoke: T): T => (SMOKE ? smoke : full);
