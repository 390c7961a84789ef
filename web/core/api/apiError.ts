/**
 * Every failure of the service interface, whichever client met it; branch on `code`.
 * Refusals made in the client before anything is sent carry the status the
 * service gives for the same kind of refusal (404, 403, 409, 423).
 */
export class ApiError extends Error {
  override readonly name = 'ApiError';

  constructor(
    /** The HTTP status; 0 only with "offline": no usable answer arrived (none, or one that broke off). */
    readonly status: number,
    /** The service's error code, or one of the clients' own ("offline", "http_<status>", "signed_out"). */
    readonly code: string,
    /** Every other member of the service's error body. */
    readonly extra: Record<string, unknown> = {},
  ) {
    super(`${status} ${code}`);
  }
}

/** No usable answer came from the service; what was asked may be asked again later. */
export const isOffline = (error: unknown): boolean =>
  error instanceof ApiError && error.code === 'offline';
