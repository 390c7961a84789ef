import { ApiError } from './apiError';
import {
  operations,
  pageFetch,
  transportCall,
  type FetchLike,
  type ServiceClient,
} from './request';

/** What the token client needs of an authenticator (see `createTokenAuth`). */
export interface Authenticator {
  headers(): Record<string, string>;
  /** True when new tokens were obtained, false when the service refused. */
  refresh(): Promise<boolean>;
}

export interface ApiClientOptions {
  base?: string;
  fetch?: FetchLike;
  auth?: Authenticator;
  credentials?: RequestCredentials;
}

/**
 * The token client: each request carries the authenticator's headers; a 401 on
 * a request that carried an authorization renews the tokens once and repeats
 * the request once.
 */
export function createApiClient({
  base = '',
  fetch = pageFetch,
  auth,
  credentials = 'same-origin',
}: ApiClientOptions = {}): ServiceClient {
  const send = transportCall({ base, fetch, credentials });
  return operations(async (method, path, body) => {
    const headers = auth?.headers() ?? {};
    try {
      return await send(method, path, body, headers);
    } catch (error) {
      if (!auth || !headers.authorization || !(error instanceof ApiError) || error.status !== 401)
        throw error;
      if (!(await auth.refresh()))
        throw error.code === 'device_revoked' ? error : new ApiError(401, 'signed_out');
      return send(method, path, body, auth.headers());
    }
  });
}
