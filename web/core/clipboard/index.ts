export {
  copyWithClear,
  defaultClearSeconds,
  type CopyOptions,
  type CopyOutcome,
  type CopyResult,
  type HostClipboard,
  type PageClipboard,
} from './copyWithClear';
