export {
  errorMessage,
  EXPIRED_SENTENCE,
  FALLBACK_SENTENCE,
  type ErrorContext,
} from './errorMessage';
