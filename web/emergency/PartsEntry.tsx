import { PartField } from './PartField';
import { partsStillMissing, storedPartsLine } from './requestView';

export interface PartsEntryProps {
  need: number;
  /** The parts this browser already holds for the request. */
  stored: readonly string[];
  typed: readonly string[];
  onTyped(typed: string[]): void;
}

/** The parts a claim still needs: a line on those already held, then a field for each missing one. */
export function PartsEntry({ need, stored, typed, onTyped }: PartsEntryProps) {
  const missing = partsStillMissing(need, stored);
  const line = storedPartsLine(stored.length);
  const setAt = (index: number, value: string) => {
    const next = Array.from({ length: missing }, (_, at) => typed[at] ?? '');
    next[index] = value;
    onTyped(next);
  };
  return (
    <div class="parts-entry">
      {line && <p>{line}</p>}
      {Array.from({ length: missing }, (_, index) => (
        <PartField
          key={index}
          label="Another key part (40 words or the code)"
          rows={4}
          value={typed[index] ?? ''}
          onValue={(value) => setAt(index, value)}
        />
      ))}
    </div>
  );
}
