import type { DeviceState, InboxEntry, AuditAction } from '../app/deviceRuntime';
import type { Session } from '../core/account';
import type { ServiceClient } from '../core/api';
import { sendAuditEvents, type AuditEvent } from '../core/audit';
import { receiveClips, sendClip, type ReceivedClip } from '../core/clips';
import { listDevices, type Device, type OwnDevice } from '../core/devices';
import { connectRealtime, type RealtimeConnection, type RealtimeOptions } from '../core/realtime';
import type { VaultClient } from '../core/vault';
import { ensureWebDevice, refreshDevices, type WebDeviceState } from '../core/webDevice';

/** Audit events of item use are sent in batches this long after the first. */
export const auditFlushMs = 2_000;
/** A value sent to this device stays in the inbox this long. */
export const clipInboxMs = 120_000;
/** How often idle units are closed. */
export const lockTickMs = 60_000;

/** The client the runtime opens, as far as it uses it. */
export type RuntimeClient = Pick<
  VaultClient,
  'sync' | 'syncFailure' | 'lockTick' | 'items' | 'locks'
>;

export interface OpenClientOptions {
  onAllClosed(): void;
  onChange(): void;
}

/** What the runtime reaches outside itself; tests replace any of it. */
export interface RuntimeDeps {
  http: ServiceClient;
  /** The service origin for the socket. */
  base: string;
  register(http: ServiceClient, session: Session): Promise<WebDeviceState>;
  connect(options: RealtimeOptions): RealtimeConnection;
  openClient(session: Session, options: OpenClientOptions): Promise<RuntimeClient>;
  receive(self: OwnDevice, session: Session, seen: Set<string>): Promise<ReceivedClip[]>;
  sendAudit(self: OwnDevice, events: AuditEvent[]): Promise<unknown>;
  sendClip(
    self: OwnDevice,
    target: Device,
    itemId: string,
    field: string,
    value: string,
  ): Promise<void>;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
  setRepeat(run: () => void, ms: number): unknown;
  clearRepeat(timer: unknown): void;
  newKey(): string;
  now(): number;
}

/** Where the runtime publishes what screens see. */
export interface RuntimeSinks {
  device(update: (state: DeviceState) => DeviceState): void;
  inbox(update: (entries: InboxEntry[]) => InboxEntry[]): void;
  tick(which: 'sync' | 'policy' | 'lock'): void;
  /** What made the last synchronisation fail, or null once one went through. */
  syncFailure(failure: unknown): void;
  lockAll(): void;
}

/** The page's defaults: this origin's service, the browser's socket, timers and database. */
export function browserDeps(http: ServiceClient, base: string): RuntimeDeps {
  return {
    http,
    base,
    register: (client, session) => ensureWebDevice(client, session),
    connect: connectRealtime,
    async openClient(session, { onAllClosed, onChange }) {
      const { openPasswords } = await import('../passwords/passwords');
      return openPasswords(http, session, { onAllClosed, onChange });
    },
    async receive(self, session, seen) {
      const devices = await listDevices(http, { vmk: session.vmk });
      return receiveClips(http, {
        self,
        vmk: session.vmk,
        devices,
        refreshDevices: () => listDevices(http, { vmk: session.vmk }),
        seen,
      });
    },
    sendAudit: (self, events) => sendAuditEvents(http, { self, events }),
    sendClip: (self, target, itemId, field, value) =>
      sendClip(http, { sender: self, target, itemId, field, value }),
    setTimer: (run, ms) => setTimeout(run, ms),
    clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
    setRepeat: (run, ms) => setInterval(run, ms),
    clearRepeat: (timer) => clearInterval(timer as ReturnType<typeof setInterval>),
    newKey: () => crypto.randomUUID(),
    now: Date.now,
  };
}

/** The field as the activity log keeps it: 64 characters at most, nothing but a safe set. */
export const cleanField = (field: string): string =>
  [...field.replace(/[^A-Za-z0-9_.-]/g, '_')].slice(0, 64).join('');

const notADevice = () => Object.assign(new Error('not a device'), { code: 'no_device' });

/**
 * This device's life beside the screens for one unlocked session: its
 * registration, the realtime notices, the shared vault client and its lock
 * check, audit batches, and values sent to and from the account's devices.
 */
export function startDeviceRuntime(session: Session, deps: RuntimeDeps, sinks: RuntimeSinks) {
  const state = { session, self: null as OwnDevice | null, stopped: false };
  const seen = new Set<string>();
  let queue: AuditEvent[] = [];
  let auditTimer: unknown = null;
  const inboxTimers = new Map<string, unknown>();
  let connection: RealtimeConnection | null = null;
  let opening: Promise<RuntimeClient> | null = null;
  let client: RuntimeClient | null = null;
  // The application locks only when units that were open have all closed,
  // never because a new client found nothing that opens without its own password.
  let hadOpen = false;
  let failureShown: unknown = null;

  function publishFailure(failure: unknown): void {
    if (state.stopped || failure === failureShown) return;
    failureShown = failure;
    sinks.syncFailure(failure);
  }

  function passwords(): Promise<RuntimeClient> {
    if (state.stopped) return Promise.reject(new Error('locked'));
    if (!opening) {
      const attempt = deps
        .openClient(session, {
          onAllClosed() {
            if (state.stopped || !hadOpen) return;
            hadOpen = false;
            sinks.lockAll();
          },
          onChange() {
            if (client && client.locks.openIds().size > 0) hadOpen = true;
            if (client) publishFailure(client.syncFailure);
          },
        })
        .then((opened) => {
          client = opened;
          hadOpen = opened.locks.openIds().size > 0;
          publishFailure(opened.syncFailure);
          return opened;
        });
      opening = attempt;
      attempt.catch((failure: unknown) => {
        if (opening === attempt) opening = null;
        publishFailure(failure);
      });
    }
    return opening;
  }

  function dismiss(key: string): void {
    const timer = inboxTimers.get(key);
    if (timer !== undefined) deps.clearTimer(timer);
    inboxTimers.delete(key);
    if (!state.stopped) sinks.inbox((entries) => entries.filter((entry) => entry.key !== key));
  }

  async function takeClips(): Promise<void> {
    const self = state.self;
    if (!self) return;
    try {
      const received = await deps.receive(self, session, seen);
      if (state.stopped || received.length === 0) return;
      const known = client?.items() ?? [];
      const entries: InboxEntry[] = received.map((clip) => ({
        ...clip,
        key: deps.newKey(),
        title:
          'itemId' in clip
            ? (known.find((item) => item.id === clip.itemId)?.value.title ?? '')
            : '',
      }));
      sinks.inbox((current) => [...current, ...entries]);
      for (const { key } of entries)
        inboxTimers.set(
          key,
          deps.setTimer(() => dismiss(key), clipInboxMs),
        );
    } catch {
      // Fetched again at the next notice.
    }
  }

  function flushAudit(): void {
    auditTimer = null;
    const events = queue;
    queue = [];
    if (state.self && events.length > 0) void deps.sendAudit(state.self, events).catch(() => {});
  }

  function itemEvent(action: AuditAction, itemId: string, field?: string): void {
    if (!state.self || !itemId || state.stopped) return;
    queue.push({
      action,
      itemId,
      ...(field === undefined ? {} : { field: cleanField(field) }),
      at: new Date(deps.now()).toISOString(),
    });
    auditTimer ??= deps.setTimer(flushAudit, auditFlushMs);
  }

  function onNotice(name: string): void {
    if (state.stopped) return;
    if (name === 'sync') {
      const current = client;
      void (current ? current.sync().catch(() => {}) : Promise.resolve()).then(() => {
        if (!state.stopped) sinks.tick('sync');
      });
    } else if (name === 'clip') {
      void takeClips();
    } else if (name === 'policy.changed') {
      sinks.tick('policy');
    }
  }

  async function start(): Promise<void> {
    let registered: WebDeviceState;
    try {
      registered = await deps.register(deps.http, session);
    } catch {
      registered = { self: null, devices: [] };
    }
    if (state.stopped) return;
    state.self = registered.self;
    sinks.device(() => ({
      self: registered.self,
      devices: registered.devices,
      limit: registered.limit ?? null,
      ready: true,
      revoked: false,
    }));
    connection = deps.connect({
      http: deps.http,
      base: deps.base,
      ...(state.self ? { deviceId: state.self.deviceId } : {}),
      onEvent: onNotice,
      // A policy published while the socket was down (before its first greeting,
      // or between reconnections) sent its notice to nobody: look again.
      onGreeting() {
        if (!state.stopped) sinks.tick('policy');
      },
      onStop(reason) {
        if (reason !== 'revoked' || state.stopped) return;
        state.self = null;
        sinks.device((device) => ({ ...device, self: null, revoked: true }));
      },
    });
    void takeClips();
    void passwords().catch(() => {});
  }

  const lockTimer = deps.setRepeat(() => {
    const current = client;
    if (!current || state.stopped) return;
    void current.lockTick().then(
      ({ closed }) => {
        if (closed.length > 0 && !state.stopped) sinks.tick('lock');
      },
      () => {},
    );
  }, lockTickMs);

  const started = start();

  return {
    /** Settles once registration was attempted and the socket asked for. */
    started,
    passwords,
    itemEvent,
    async send(target: Device, itemId: string, field: string, value: string): Promise<void> {
      const self = state.self;
      if (!self) throw notADevice();
      await deps.sendClip(self, target, itemId, field, value);
      itemEvent('item.send', itemId, field);
    },
    async reloadDevices(): Promise<void> {
      const result = await refreshDevices(deps.http, state);
      if (!result || state.stopped) return;
      state.self = result.self;
      sinks.device((device) => ({ ...device, devices: result.devices, self: result.self }));
    },
    dismiss,
    stop(): void {
      if (state.stopped) return;
      state.stopped = true;
      connection?.close();
      deps.clearRepeat(lockTimer);
      for (const timer of inboxTimers.values()) deps.clearTimer(timer);
      inboxTimers.clear();
      if (auditTimer !== null) {
        deps.clearTimer(auditTimer);
        flushAudit();
      }
    },
  };
}

export type DeviceRuntime = ReturnType<typeof startDeviceRuntime>;
