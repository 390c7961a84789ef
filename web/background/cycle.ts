import type { HolderName } from './layout';
import { HOLDERS } from './layout';
import type { Random } from './random';

export type Phase =
  | 'idle'
  | 'heat'
  | 'travel'
  | 'dock'
  | 'fuse'
  | 'deny'
  | 'wait'
  | 'unbolt'
  | 'open'
  | 'rebolt'
  | 'ret';

/** Fixed durations in seconds; idle draws its own between 2.2 and 3.4. */
export const PHASE_SECONDS: Record<Exclude<Phase, 'idle'>, number> = {
  heat: 0.9,
  travel: 3,
  dock: 0.45,
  fuse: 0.8,
  deny: 1.8,
  wait: 2.8,
  unbolt: 1.3,
  open: 3.2,
  rebolt: 1.2,
  ret: 2.8,
};

export interface CycleState {
  phase: Phase;
  /** Seconds spent in the current phase. */
  elapsed: number;
  duration: number;
  /** The pieces of the current cycle: one or two holders. */
  pieces: HolderName[];
  /** Whether the last chosen cycle was a single piece. */
  lastSingle: boolean;
}

const idleSeconds = (random: Random) => 2.2 + random() * 1.2;

export function createCycle(random: Random): CycleState {
  return {
    phase: 'idle',
    elapsed: 0,
    duration: idleSeconds(random),
    pieces: [],
    lastSingle: false,
  };
}

/** Picks the next cycle's pieces: a pair after a single piece, else a pair three times in four. */
export function choosePieces(random: Random, lastSingle: boolean): HolderName[] {
  const pair = lastSingle || random() < 0.75;
  const first = HOLDERS[Math.min(2, Math.floor(random() * 3))]!;
  if (!pair) return [first];
  const others = HOLDERS.filter((holder) => holder !== first);
  return [first, others[Math.min(1, Math.floor(random() * 2))]!];
}

function nextPhase(state: CycleState): Phase {
  switch (state.phase) {
    case 'idle':
      return 'heat';
    case 'heat':
      return 'travel';
    case 'travel':
      return 'dock';
    case 'dock':
      return state.pieces.length === 2 ? 'fuse' : 'deny';
    case 'fuse':
      return 'wait';
    case 'deny':
      return 'ret';
    case 'wait':
      return 'unbolt';
    case 'unbolt':
      return 'open';
    case 'open':
      return 'rebolt';
    case 'rebolt':
      return 'ret';
    case 'ret':
      return 'idle';
  }
}

/**
 * Advances the cycle by `seconds`, moving through as many phases as that covers.
 * `onEnter` hears every phase as it begins.
 */
export function stepCycle(
  state: CycleState,
  seconds: number,
  random: Random,
  onEnter?: (phase: Phase) => void,
): void {
  state.elapsed += seconds;
  while (state.elapsed >= state.duration) {
    state.elapsed -= state.duration;
    const phase = nextPhase(state);
    if (phase === 'heat') {
      state.pieces = choosePieces(random, state.lastSingle);
      state.lastSingle = state.pieces.length === 1;
    }
    state.phase = phase;
    state.duration = phase === 'idle' ? idleSeconds(random) : PHASE_SECONDS[phase];
    onEnter?.(phase);
  }
}

/** Progress through the current phase, 0 to 1. */
export const phaseProgress = (state: CycleState) => Math.min(1, state.elapsed / state.duration);
