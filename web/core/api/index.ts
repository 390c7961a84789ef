export { ApiError, isOffline } from './apiError';
export { createApiClient, type ApiClientOptions, type Authenticator } from './apiClient';
export { createHttp, type CookieClient } from './http';
export {
  apiBase,
  appHttp,
  hostClipboard,
  hostFetch,
  hostFetchWhole,
  hostOrigin,
  hostSave,
  type TessalockHost,
} from './host';
export { createTokenAuth, type TokenAuth, type TokenAuthOptions, type TokenSet } from './tokenAuth';
export { discardBody } from './discardBody';
export type { FetchLike, ServiceClient } from './request';
