/** Every failure of the service interface, whichever client met it; branch on `status` and `code` alone. */
export class ApiError extends Error {
  override readonly name = 'ApiError';

  constructor(
    /** The HTTP status; 0 when no answer arrived. */
    readonly status: number,
    /** The service's error code, or one of the clients' own ("offline", "http_<status>", "signed_out"). */
    readonly code: string,
    /** Every other member of the service's error body. */
    readonly extra: Record<string, unknown> = {},
  ) {
    super(`${status} ${code}`);
  }
}
