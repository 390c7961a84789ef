import type { Auth } from '../auth/auth';
import { badRequest } from '../http/errors';
import { plainTextField, textField } from '../http/fields';
import type { RequestContext, Route } from '../http/router';
import { countField, idParam } from '../vaults/fields';
import type { Reminders } from './reminders';

function reminderOf(body: Record<string, unknown>) {
  const email = plainTextField(body, 'email', 254);
  const expiresOn = textField(body, 'expiresOn', 10);
  const leadDays = countField(body, 'leadDays');
  if (
    !/^[^\s@]+@[^\s@]+$/.test(email) ||
    !/^\d{4}-\d{2}-\d{2}$/.test(expiresOn) ||
    Number.isNaN(Date.parse(expiresOn)) ||
    leadDays > 366
  ) {
    throw badRequest();
  }
  return { email, expiresOn, leadDays };
}

export function reminderRoutes({ auth, reminders }: { auth: Auth; reminders: Reminders }): Route[] {
  const caller = (request: RequestContext) => auth.caller(request).accountId;
  const pattern = '/api/items/:id/reminder';
  return [
    {
      method: 'GET',
      pattern,
      handle: (request) => reminders.get(caller(request), idParam(request.params.id)),
    },
    {
      method: 'PUT',
      pattern,
      handle(request) {
        reminders.set(caller(request), idParam(request.params.id), reminderOf(request.body));
        return {};
      },
    },
    {
      method: 'DELETE',
      pattern,
      handle(request) {
        reminders.remove(caller(request), idParam(request.params.id));
        return {};
      },
    },
  ];
}
