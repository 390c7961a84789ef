import type { ServiceClient } from '../api';
import { describePart } from '../kits';

export type RequestState = 'collecting' | 'waiting' | 'cancelled' | 'expired' | 'released';

/** A request as its key holders see it. */
export interface EmergencyRequest {
  code: string;
  state: RequestState;
  have: number;
  need: number;
  expiresAt: string | null;
  releaseAt: string | null;
}

/** A request as its owner sees it in the settings. */
export interface OwnEmergencyRequest extends EmergencyRequest {
  id: string;
  kind: 'kit' | 'nominee';
  createdAt: string;
}

/** A typed request code as the service knows it: trimmed and upper-cased. */
export const normaliseRequestCode = (code: string): string => code.trim().toUpperCase();

/** The request's path; the code is trimmed, upper-cased and percent-encoded. */
export const requestPath = (code: string, rest = ''): string =>
  `/api/emergency/r/${encodeURIComponent(normaliseRequestCode(code))}${rest}`;

/**
 * The fingerprints of the parts, in order. Every part is read before any
 * fingerprint is given, so nothing leaves the browser when one does not parse.
 */
export async function fingerprintsOf(parts: readonly string[]): Promise<string[]> {
  const fingerprints: string[] = [];
  for (const part of parts) fingerprints.push((await describePart(part)).fingerprint);
  return fingerprints;
}

export async function startEmergency(
  http: ServiceClient,
  email: string,
  part: string,
): Promise<EmergencyRequest> {
  const [fingerprint] = await fingerprintsOf([part]);
  return http.post<EmergencyRequest>('/api/emergency/start', { email: email.trim(), fingerprint });
}

export async function addRequestPart(
  http: ServiceClient,
  code: string,
  part: string,
): Promise<EmergencyRequest> {
  const [fingerprint] = await fingerprintsOf([part]);
  return http.post<EmergencyRequest>(requestPath(code, '/parts'), { fingerprint });
}

export const getEmergencyRequest = (http: ServiceClient, code: string) =>
  http.get<EmergencyRequest>(requestPath(code));

export async function listEmergencyRequests(http: ServiceClient): Promise<OwnEmergencyRequest[]> {
  const { requests } = await http.get<{ requests: OwnEmergencyRequest[] }>(
    '/api/emergency/requests',
  );
  return requests;
}

export async function cancelEmergencyRequest(http: ServiceClient, id: string): Promise<void> {
  await http.post(`/api/emergency/requests/${encodeURIComponent(id)}/cancel`);
}

const when = (iso: string | null): string =>
  iso === null
    ? ''
    : new Intl.DateTimeFormat('en-ZA', { dateStyle: 'long', timeStyle: 'short' }).format(
        new Date(iso),
      );

/** What a request page says of a request's state: a bold lead, then the rest. */
export interface StateText {
  lead: string;
  rest: string;
}

export function requestStateText(request: EmergencyRequest, origin: string): StateText {
  switch (request.state) {
    case 'collecting':
      return {
        lead: `${request.have} of ${request.need} key parts entered.`,
        rest:
          `Give this code to the other key holders: ${request.code}. Each of them goes to ` +
          `${origin}/emergency and enters the owner's email address and their own part. ` +
          `This request lapses on ${when(request.expiresAt)} if not enough parts are entered.`,
      };
    case 'waiting':
      return {
        lead: 'All key parts are in.',
        rest:
          ' The owner has been told by email. If they do not stop it, the vault opens on ' +
          `${when(request.releaseAt)}.`,
      };
    case 'cancelled':
      return {
        lead: 'This request was stopped.',
        rest: ' The owner cancelled it, or issued a new emergency kit. The key parts used for it may no longer work.',
      };
    case 'expired':
      return {
        lead: 'This request lapsed',
        rest: ' because not enough key parts were entered in time. You can start again from the ',
      };
    case 'released':
      return {
        lead: 'The vault has been released.',
        rest: ' To receive it you need an Tessalock account of your own (it is free). The vault is copied to that account, still encrypted, and only your browser can open it.',
      };
  }
}
