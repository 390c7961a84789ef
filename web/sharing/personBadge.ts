/** What the badge of a person reads, and whether it warns. */
export interface Badge {
  text: string;
  warning: boolean;
}

export interface BadgeFacts {
  keyChanged?: boolean;
  self?: boolean;
  certified?: boolean;
  verified?: boolean;
}

/** The first that holds wins: a changed key, the user, the organisation's word, the user's own check. */
export function badgeOf(person: BadgeFacts): Badge {
  if (person.keyChanged) return { text: 'key changed', warning: true };
  if (person.self) return { text: 'you', warning: false };
  if (person.certified) return { text: 'checked by your organisation', warning: false };
  if (person.verified) return { text: 'checked', warning: false };
  return { text: 'not checked', warning: false };
}

export const accessLabels: Record<string, string> = {
  read: 'read',
  write: 'read and change',
  fill: 'sign in only',
};
