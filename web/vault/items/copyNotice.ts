import { useEffect, useRef, useState } from 'preact/hooks';
import { hostClipboard } from '../../core/api';
import {
  copiedSentence,
  copyWithClear,
  KEPT_SENTENCE,
  NO_CLIPBOARD_SENTENCE,
  type CopyOptions,
} from '../../core/clipboard';
import { useApp } from '../../pageKit/AppContext';

/**
 * Copies with the timed clear and keeps the notice that goes with it, for one
 * item at a time: an outcome that arrives after another item is shown is dropped.
 * Without `clearSeconds`, the delay is the organisation policy's, once the
 * session's first load of it has ended.
 */
export function useCopyNotice(itemKey: string, clearSeconds?: number, options?: CopyOptions) {
  const { settledPolicy } = useApp();
  const [notice, setNotice] = useState<string | null>(null);
  const shown = useRef(itemKey);
  shown.current = itemKey;
  useEffect(() => setNotice(null), [itemKey]);

  async function copy(text: string): Promise<boolean> {
    const forItem = itemKey;
    try {
      const { seconds, done } = await copyWithClear(
        text,
        clearSeconds ?? (await settledPolicy()).clipClearSeconds,
        options ?? { host: hostClipboard() },
      );
      setNotice(copiedSentence(seconds));
      void done.then((outcome) => {
        if (shown.current !== forItem) return;
        setNotice(outcome === 'kept' ? KEPT_SENTENCE : null);
      });
      return true;
    } catch {
      setNotice(NO_CLIPBOARD_SENTENCE);
      return false;
    }
  }
  return { notice, copy };
}
