import type { Grid } from './matrix';

/** Rules 1 and 2 over one line of modules, read through `at(i)`. */
function lineScore(size: number, at: (i: number) => number): number {
  let score = 0;
  // Runs alternate light and dark, starting light; a line that begins dark gets an empty light run for the edge.
  const runs: number[] = [];
  let colour = 0;
  let length = 0;
  for (let i = 0; i < size; i++) {
    const module = at(i);
    if (module === colour) {
      length++;
    } else {
      runs.push(length);
      colour = module;
      length = 1;
    }
  }
  runs.push(length);
  for (let i = 0; i < runs.length; i++) {
    const run = runs[i]!;
    if (run >= 5) score += 3 + run - 5;
  }
  for (let i = 3; i + 2 < runs.length; i += 2) {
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
    const after = runs[i + 3];
    const edgeBefore = i - 3 === 0 && before === 0;
    const openBefore = edgeBefore || before >= 4 * unit;
    const openAfter = after === undefined || after >= 4 * unit;
    if (openBefore || openAfter) score += 40;
  }
  return score;
}

/** The standard's penalty of a masked candidate: lower is better. */
export function penalty(grid: Grid): number {
  const { size, dark } = grid;
  let score = 0;
  for (let r = 0; r < size; r++) score += lineScore(size, (c) => dark[r * size + c]!);
  for (let c = 0; c < size; c++) score += lineScore(size, (r) => dark[r * size + c]!);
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
