import type { Auth } from '../auth/auth';
import type { ServiceContext } from '../context';
import type { Route } from '../http/router';
import type { Clock } from '../vaults/clock';
import { createSyncAnswers } from './syncAnswer';

export function syncRoutes(
  context: ServiceContext,
  { auth, clock }: { auth: Auth; clock: Clock },
): Route[] {
  const answers = createSyncAnswers(context, clock);
  return [
    {
      method: 'GET',
      pattern: '/api/sync',
      handle: (request) =>
        answers.since(auth.caller(request).accountId, request.query.get('since')),
    },
  ];
}
