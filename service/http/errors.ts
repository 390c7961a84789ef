/** A refusal that the server answers as {error: code, ...extra} with this status. */
export class HttpError extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
    readonly extra: Record<string, unknown> = {},
  ) {
    super(`${status} ${code}`);
  }
}

export const badRequest = (): HttpError => new HttpError(400, 'bad_request');
export const notSignedIn = (): HttpError => new HttpError(401, 'not_signed_in');
export const notFound = (): HttpError => new HttpError(404, 'not_found');
