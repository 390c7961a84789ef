import { describe, expect, it } from 'vitest';
import { choosePieces, createCycle, PHASE_SECONDS, stepCycle, type Phase } from './cycle';
import { createRandom } from './random';

const NEXT: Record<Phase, Phase[]> = {
  idle: ['heat'],
  heat: ['travel'],
  travel: ['dock'],
  dock: ['fuse', 'deny'],
  fuse: ['wait'],
  deny: ['ret'],
  wait: ['unbolt'],
  unbolt: ['open'],
  open: ['rebolt'],
  rebolt: ['ret'],
  ret: ['idle'],
};

/** Runs the cycle in 1/60 s steps and lists each phase with its start time and pieces. */
function record(seconds: number) {
  const random = createRandom();
  const cycle = createCycle(random);
  const entered: { phase: Phase; at: number; pieces: number }[] = [
    { phase: 'idle', at: 0, pieces: 0 },
  ];
  const steps = Math.round(seconds * 60);
  for (let step = 1; step <= steps; step++)
    stepCycle(cycle, 1 / 60, random, (phase) =>
      entered.push({ phase, at: step / 60, pieces: cycle.pieces.length }),
    );
  return entered;
}

describe('animation cycle', () => {
  const entered = record(900);

  it('moves through the phases in order, for their durations', () => {
    for (let i = 1; i < entered.length; i++) {
      const [before, now] = [entered[i - 1]!, entered[i]!];
      expect(NEXT[before.phase]).toContain(now.phase);
      const lasted = now.at - before.at;
      if (before.phase === 'idle') {
        expect(lasted).toBeGreaterThanOrEqual(2.2 - 1 / 60);
        expect(lasted).toBeLessThanOrEqual(3.4 + 1 / 60);
      } else {
        expect(Math.abs(lasted - PHASE_SECONDS[before.phase])).toBeLessThanOrEqual(1 / 60 + 1e-9);
      }
      if (now.phase === 'fuse') expect(now.pieces).toBe(2);
      if (now.phase === 'deny') expect(now.pieces).toBe(1);
    }
  });

  it('never runs two single pieces in a row, and runs both kinds', () => {
    const kinds = entered.filter(({ phase }) => phase === 'heat').map(({ pieces }) => pieces);
    expect(kinds.length).toBeGreaterThan(30);
    expect(kinds).toContain(1);
    expect(kinds).toContain(2);
    kinds.slice(1).forEach((pieces, index) => expect(pieces + kinds[index]!).toBeGreaterThan(2));
  });

  it('picks two different pieces for a pair, and always a pair after a single', () => {
    const random = createRandom(7);
    for (let round = 0; round < 200; round++) {
      const pair = choosePieces(random, true);
      expect(pair).toHaveLength(2);
      expect(new Set(pair).size).toBe(2);
    }
  });
});
