export {
  copyWithClear,
  defaultClearSeconds,
  type CopyOptions,
  type CopyOutcome,
  type CopyResult,
  type HostClipboard,
  type PageClipboard,
} from './copyWithClear';
export { copiedSentence, KEPT_SENTENCE, NO_CLIPBOARD_SENTENCE } from './copySentences';
