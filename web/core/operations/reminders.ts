import { ApiError, type ServiceClient } from '../api';

/** Whom to warn, the expiry date (YYYY-MM-DD) and how many days before it. */
export interface Reminder {
  email: string;
  expiresOn: string;
  leadDays: number;
}

export async function getReminder(
  http: ServiceClient,
  itemId: string,
): Promise<Reminder | undefined> {
  try {
    const { email, expiresOn, leadDays } = await http.get<Reminder>(
      `/api/items/${itemId}/reminder`,
    );
    return { email, expiresOn, leadDays };
  } catch (error) {
    if (error instanceof ApiError && error.status === 404) return undefined;
    throw error;
  }
}

export async function setReminder(
  http: ServiceClient,
  itemId: string,
  reminder?: Reminder,
): Promise<void> {
  if (reminder) await http.put(`/api/items/${itemId}/reminder`, reminder);
  else await http.del(`/api/items/${itemId}/reminder`);
}
