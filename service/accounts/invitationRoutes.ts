import { HttpError } from '../http/errors';
import type { Route } from '../http/router';

/** Invitation links. This service issues none yet, so every token is unknown. */
export function invitationRoutes(): Route[] {
  return [
    {
      method: 'GET',
      pattern: '/api/join/:token',
      handle() {
        throw new HttpError(404, 'invite_invalid');
      },
    },
  ];
}
