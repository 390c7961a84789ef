import { useState } from 'preact/hooks';
import type { InboxEntry } from '../pageKit/deviceRuntime';
import { hostClipboard } from '../core/api';
import {
  copiedSentence,
  copyWithClear,
  KEPT_SENTENCE,
  NO_CLIPBOARD_SENTENCE,
  type CopyOptions,
} from '../core/clipboard';
import { useApp } from '../pageKit/AppContext';
import { Button } from '../ui/Button';

/** How the inbox names each kind of field. */
export const clipFieldNames: Readonly<Record<string, string>> = Object.freeze({
  username: 'username',
  password: 'password',
  totp: 'one-time code',
});

export function clipFieldName(field: string): string {
  if (Object.hasOwn(clipFieldNames, field)) return clipFieldNames[field]!;
  return field.startsWith('custom:') ? 'field' : 'value';
}

const senderOf = (entry: InboxEntry) => entry.from.name || 'an unknown device';

export interface ClipInboxProps {
  inbox: readonly InboxEntry[];
  onDismiss(key: string): void;
  onCopied(entry: InboxEntry): void;
  /** A fixed clearing delay; by default the organisation policy's, once loaded. */
  clearSeconds?: number;
  /** The clipboard to use; the program's, else the page's, by default. */
  copyOptions?: CopyOptions;
}

/** Values sent to this device from the account's others, each to copy once or dismiss. */
export function ClipInbox({
  inbox,
  onDismiss,
  onCopied,
  clearSeconds,
  copyOptions,
}: ClipInboxProps) {
  const { settledPolicy } = useApp();
  const [notes, setNotes] = useState<Record<string, string>>({});
  if (inbox.length === 0) return null;
  const note = (key: string, sentence: string | null) =>
    setNotes((current) => {
      const { [key]: _dropped, ...rest } = current;
      return sentence === null ? rest : { ...rest, [key]: sentence };
    });

  async function copy(entry: InboxEntry) {
    if (!('value' in entry)) return;
    try {
      const { seconds, done } = await copyWithClear(
        entry.value,
        clearSeconds ?? (await settledPolicy()).clipClearSeconds,
        copyOptions ?? { host: hostClipboard() },
      );
      note(entry.key, copiedSentence(seconds));
      onCopied(entry);
      void done.then((outcome) => {
        if (outcome === 'kept') note(entry.key, KEPT_SENTENCE);
        else {
          note(entry.key, null);
          onDismiss(entry.key);
        }
      });
    } catch {
      note(entry.key, NO_CLIPBOARD_SENTENCE);
    }
  }

  return (
    <aside class="clip-inbox" aria-label="Sent to this browser">
      {inbox.map((entry) => (
        <div class="clip-line" key={entry.key} role="status">
          {'error' in entry ? (
            <p>A message from {senderOf(entry)} was refused: it could not be verified as yours.</p>
          ) : (
            <p>
              {senderOf(entry)} sent the {clipFieldName(entry.field)}
              {entry.title && (
                <>
                  {' for '}
                  <strong>{entry.title}</strong>
                </>
              )}
              .
            </p>
          )}
          {notes[entry.key] && <p>{notes[entry.key]}</p>}
          <div class="button-row">
            {!('error' in entry) && (
              <Button type="button" onClick={() => void copy(entry)}>
                Copy
              </Button>
            )}
            <Button type="button" onClick={() => onDismiss(entry.key)}>
              Dismiss
            </Button>
          </div>
        </div>
      ))}
    </aside>
  );
}
