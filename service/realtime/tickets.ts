import { randomBytes } from 'node:crypto';

const TICKET_LIFETIME_MS = 30_000;

export interface Ticket {
  accountId: string;
  deviceId?: string;
}

/** One-use tickets that let a signed-in client open the socket; they live only in memory. */
export function createTickets(now: () => number) {
  const held = new Map<string, Ticket & { expiresAt: number }>();

  const prune = () => {
    for (const [ticket, entry] of held) if (entry.expiresAt <= now()) held.delete(ticket);
  };

  return {
    issue(holder: Ticket): string {
      prune();
      const ticket = randomBytes(32).toString('base64url');
      held.set(ticket, { ...holder, expiresAt: now() + TICKET_LIFETIME_MS });
      return ticket;
    },

    /** The ticket's holder when it is known and unexpired; either way it is used up. */
    take(ticket: string): Ticket | undefined {
      const entry = held.get(ticket);
      held.delete(ticket);
      return entry && entry.expiresAt > now()
        ? { accountId: entry.accountId, deviceId: entry.deviceId }
        : undefined;
    },
  };
}
