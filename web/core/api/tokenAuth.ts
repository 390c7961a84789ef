import { signTokenNonce, type DeviceKeys } from '../crypto';
import { ApiError } from './apiError';
import type { Authenticator } from './apiClient';
import { createHttp } from './http';
import type { FetchLike } from './request';

/** The service's answer when it issues or renews tokens; kept whole. */
export interface TokenSet {
  accessToken: string;
  refreshToken: string;
  [member: string]: unknown;
}

export interface TokenAuth extends Authenticator {
  /** A copy of the held token set. */
  readonly tokens: TokenSet | undefined;
}

export interface TokenAuthOptions {
  base?: string;
  fetch?: FetchLike;
  deviceId: string;
  /** The device's key set, from `unwrapDeviceKeys`. */
  device: DeviceKeys;
  tokens?: TokenSet;
  /** Awaited with each new token set, so that it can be stored. */
  onTokens?: (tokens: TokenSet) => unknown;
}

/** Holds a device's tokens and renews them with a nonce signed by the device key; one renewal at a time. */
export function createTokenAuth({
  base,
  fetch,
  deviceId,
  device,
  tokens,
  onTokens,
}: TokenAuthOptions): TokenAuth {
  let held = tokens && { ...tokens };
  let renewal: Promise<boolean> | undefined;
  // Renewal requests carry no authorization.
  const service = createHttp({ base, fetch });

  async function renew(): Promise<boolean> {
    try {
      const { nonce } = await service.post<{ nonce: string }>('/api/token/nonce', { deviceId });
      const signature = await signTokenNonce(device, deviceId, nonce);
      const next = await service.post<TokenSet>('/api/token/refresh', {
        deviceId,
        refreshToken: held?.refreshToken,
        nonce,
        signature,
      });
      held = { ...next };
      await onTokens?.({ ...next });
      return true;
    } catch (error) {
      if (error instanceof ApiError && error.status === 401) return false;
      throw error;
    }
  }

  return {
    headers: (): Record<string, string> =>
      held?.accessToken ? { authorization: `Bearer ${held.accessToken}` } : {},
    refresh: () => (renewal ??= renew().finally(() => (renewal = undefined))),
    get tokens() {
      return held && { ...held };
    },
  };
}
