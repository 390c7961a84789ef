import { rowStyle, useWindowedList } from '../../ui/useWindowedList';
import type { ImportNote } from '../protocol';
import { noteLine } from './screenTexts';

/** Height of one line of a note, the usual case; longer notes are measured. */
const lineHeight = 24;

/**
 * The entries an import leaves out or warns about, one a line. Only the lines in view are
 * drawn, so a file with many thousands of them opens as quickly as a small one.
 */
export function NoteList({
  notes,
  class: className,
}: {
  notes: readonly ImportNote[];
  class: string;
}) {
  const list = useWindowedList<HTMLUListElement>({ count: notes.length, rowHeight: lineHeight });
  return (
    <div class={`import-note-list ${className}`}>
      <ul
        ref={list.listRef}
        aria-label="Entries not imported as they are"
        style={`height:${list.totalSize}px`}
        onKeyDown={list.onKeyDown}
        onFocusIn={list.onFocusIn}
      >
        {list.rows.map((row) => (
          <li
            key={row.key}
            ref={list.measure}
            data-index={row.index}
            tabIndex={row.index === list.active ? 0 : -1}
            aria-setsize={notes.length}
            aria-posinset={row.index + 1}
            style={rowStyle(list.offsetOf(row), 0, 1, 0)}
          >
            {noteLine(notes[row.index]!)}
          </li>
        ))}
      </ul>
    </div>
  );
}
