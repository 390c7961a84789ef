import type { Grid } from './matrix';

/**
 * Rules 1 and 2 over one line of modules: `size` modules from `start`, `step` apart.
 * `runs` is scratch space of at least size + 1 entries.
 */
function lineScore(
  dark: Uint8Array,
  start: number,
  step: number,
  size: number,
  runs: Int32Array,
): number {
  let score = 0;
  // Runs alternate light and dark, starting light; a line that begins dark gets an empty light run for the edge.
  let count = 0;
  let colour = 0;
  let length = 0;
  for (let i = 0, at = start; i < size; i++, at += step) {
    if (dark[at] === colour) {
      length++;
    } else {
      runs[count++] = length;
      colour = dark[at]!;
      length = 1;
    }
  }
  runs[count++] = length;
  for (let i = 0; i < count; i++) {
    if (runs[i]! >= 5) score += 3 + runs[i]! - 5;
  }
  for (let i = 3; i + 2 < count; i += 2) {
    const middle = runs[i]!;
    if (middle % 3 !== 0) continue;
    const unit = middle / 3;
    if (
      runs[i - 2] !== unit ||
      runs[i - 1] !== unit ||
      runs[i + 1] !== unit ||
      runs[i + 2] !== unit
    ) {
      continue;
    }
    const before = runs[i - 3]!;
    const edgeBefore = i - 3 === 0 && before === 0;
    const openBefore = edgeBefore || before >= 4 * unit;
    const openAfter = i + 3 >= count || runs[i + 3]! >= 4 * unit;
    if (openBefore || openAfter) score += 40;
  }
  return score;
}

/** The standard's penalty of a masked candidate: lower is better. */
export function penalty(grid: Grid): number {
  const { size, dark } = grid;
  let score = 0;
  const runs = new Int32Array(size + 1);
  for (let r = 0; r < size; r++) score += lineScore(dark, r * size, 1, size, runs);
  for (let c = 0; c < size; c++) score += lineScore(dark, c, size, size, runs);
  for (let r = 0; r + 1 < size; r++) {
    for (let c = 0; c + 1 < size; c++) {
      const v = dark[r * size + c];
      if (
        v === dark[r * size + c + 1] &&
        v === dark[(r + 1) * size + c] &&
        v === dark[(r + 1) * size + c + 1]
      ) {
        score += 3;
      }
    }
  }
  let darkCount = 0;
  for (const v of dark) darkCount += v;
  const percent = Math.floor((100 * darkCount) / dark.length);
  score += 10 * Math.floor(Math.abs(percent - 50) / 5);
  return score;
}
