import { ApiError, type ServiceClient } from '../api';
import { socketAddress } from './socketAddress';

/** What the connection needs of a WebSocket; the platform's WebSocket has it. */
export interface RealtimeSocket {
  onopen: ((event: unknown) => void) | null;
  onmessage: ((event: { data: unknown }) => void) | null;
  onclose: ((event: { code: number }) => void) | null;
  onerror: ((event: unknown) => void) | null;
  close(code?: number): void;
}

export type RealtimeSocketConstructor = new (url: string) => RealtimeSocket;

export type RealtimeStopReason = 'signed_out' | 'revoked' | 'stopped';

export interface RealtimeOptions {
  http: ServiceClient;
  /** The service origin. */
  base: string;
  deviceId?: string;
  WebSocket?: RealtimeSocketConstructor;
  /** "sync" after every greeting, and every notice other than the two the connection handles. */
  onEvent?: (name: string) => void;
  /**
   * Called at every greeting, before its "sync": the socket is open again, and
   * notices sent while it was not were never delivered.
   */
  onGreeting?: () => void;
  /** Called once, when the connection stops for good. */
  onStop?: (reason: RealtimeStopReason) => void;
  minDelayMs?: number;
  maxDelayMs?: number;
  /** A uniform random number in [0, 1). */
  random?: () => number;
  setTimer?: (run: () => void, ms: number) => unknown;
  clearTimer?: (timer: unknown) => void;
}

export interface RealtimeConnection {
  close(): void;
  /** True while the socket is open. */
  readonly connected: boolean;
}

/** The socket's close code for a device that was revoked. */
export const REVOKED_CLOSE_CODE = 4001;

const utf8 = new TextDecoder();

function frameText(data: unknown): string {
  if (typeof data === 'string') return data;
  if (data instanceof ArrayBuffer || ArrayBuffer.isView(data)) return utf8.decode(data);
  return String(data);
}

/** The notice's name, or undefined for a frame that is not a JSON object with a text `t`. */
function noticeName(data: unknown): string | undefined {
  try {
    const notice = JSON.parse(frameText(data)) as unknown;
    const name =
      typeof notice === 'object' && notice !== null ? (notice as { t?: unknown }).t : undefined;
    return typeof name === 'string' ? name : undefined;
  } catch {
    return undefined;
  }
}

/**
 * Keeps one WebSocket to the service open: each attempt takes a fresh ticket,
 * failures are retried with jittered exponential back-off, and a revoked device
 * or a refused sign-in stops it for good.
 */
export function connectRealtime({
  http,
  base,
  deviceId,
  WebSocket = globalThis.WebSocket as unknown as RealtimeSocketConstructor,
  onEvent,
  onGreeting,
  onStop,
  minDelayMs = 1000,
  maxDelayMs = 60000,
  random = Math.random,
  setTimer = (run, ms) => setTimeout(run, ms),
  clearTimer = (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
}: RealtimeOptions): RealtimeConnection {
  let stopped = false;
  let attempt = 0;
  let socket: RealtimeSocket | undefined;
  let open = false;
  let timer: unknown;
  let timerSet = false;

  function stop(reason: RealtimeStopReason): void {
    if (stopped) return;
    stopped = true;
    if (timerSet) clearTimer(timer);
    timerSet = false;
    const current = socket;
    socket = undefined;
    open = false;
    try {
      current?.close(1000);
    } catch {
      // The socket is forgotten either way.
    }
    onStop?.(reason);
  }

  function schedule(): void {
    if (stopped) return;
    // The exponent is capped only so that the product stays a number; the delay is capped anyway.
    const delay = Math.min(maxDelayMs, minDelayMs * 2 ** Math.min(attempt, 64));
    attempt += 1;
    const wait = Math.round(delay / 2 + random() * (delay / 2));
    timerSet = true;
    timer = setTimer(() => {
      timerSet = false;
      void connect();
    }, wait);
  }

  function receive(data: unknown): void {
    const name = noticeName(data);
    if (name === undefined) return;
    if (name === 'hello') {
      attempt = 0;
      onGreeting?.();
      onEvent?.('sync');
    } else if (name === 'device.revoked') {
      stop('revoked');
    } else {
      onEvent?.(name);
    }
  }

  async function connect(): Promise<void> {
    let ticket: unknown;
    try {
      ({ ticket } = await http.post<{ ticket?: unknown }>(
        '/api/ws/ticket',
        deviceId ? { deviceId } : {},
      ));
    } catch (error) {
      if (error instanceof ApiError && error.status === 401) stop('signed_out');
      else schedule();
      return;
    }
    if (stopped) return;
    let next: RealtimeSocket;
    try {
      if (typeof ticket !== 'string') throw new TypeError('no ticket');
      next = new WebSocket(socketAddress(base, ticket));
    } catch {
      schedule();
      return;
    }
    socket = next;
    next.onopen = () => {
      if (socket === next) open = true;
    };
    next.onmessage = (event) => {
      if (socket === next) receive(event.data);
    };
    // The close that follows an error does the work.
    next.onerror = () => {};
    next.onclose = (event) => {
      if (socket !== next) return;
      socket = undefined;
      open = false;
      if (event.code === REVOKED_CLOSE_CODE) stop('revoked');
      else schedule();
    };
  }

  void connect();
  return {
    close: () => stop('stopped'),
    get connected() {
      return open;
    },
  };
}
