import type { IncomingMessage, Server } from 'node:http';
import type { Duplex } from 'node:stream';
import { WebSocketServer, type RawData, type WebSocket } from 'ws';
import type { ServiceContext } from '../context';
import type { Devices } from '../devices/devices';
import { createTickets, type Ticket } from './tickets';

/** The close code that tells a device it was revoked. */
export const REVOKED_CLOSE_CODE = 4001;

/** Notices a client may send for the service to pass on to the account's other devices. */
const RELAYED_NOTICES = new Set(['sync']);

export interface Notice {
  t: string;
  [member: string]: unknown;
}

interface Connection extends Ticket {
  socket: WebSocket;
}

function refuseUpgrade(socket: Duplex, status: string): void {
  socket.end(`HTTP/1.1 ${status}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
}

function noticeName(data: RawData): string | undefined {
  try {
    const notice = JSON.parse(data.toString()) as unknown;
    const name =
      typeof notice === 'object' && notice !== null ? (notice as { t?: unknown }).t : undefined;
    return typeof name === 'string' ? name : undefined;
  } catch {
    return undefined;
  }
}

/** The realtime sockets at "/api/ws": greetings, notices to an account's devices, and revocation. */
export function createRealtime({ now }: ServiceContext, devices: Devices) {
  const tickets = createTickets(now);
  const connections = new Set<Connection>();
  const sockets = new WebSocketServer({ noServer: true, maxPayload: 64 * 1024 });

  const send = (connection: Connection, notice: Notice) => {
    connection.socket.send(JSON.stringify(notice));
  };

  function notify(
    accountId: string,
    notice: Notice,
    { exceptDeviceId, deviceId }: { exceptDeviceId?: string; deviceId?: string } = {},
  ) {
    for (const connection of connections) {
      if (connection.accountId !== accountId) continue;
      if (deviceId !== undefined && connection.deviceId !== deviceId) continue;
      if (exceptDeviceId !== undefined && connection.deviceId === exceptDeviceId) continue;
      send(connection, notice);
    }
  }

  function accept(socket: WebSocket, holder: Ticket): void {
    socket.on('error', () => {});
    if (holder.deviceId !== undefined) {
      const device = devices.byId(holder.deviceId);
      if (!device || device.revoked_at !== null) {
        socket.close(REVOKED_CLOSE_CODE, 'device revoked');
        return;
      }
      devices.touch(device.id);
    }
    const connection: Connection = { ...holder, socket };
    connections.add(connection);
    socket.on('close', () => connections.delete(connection));
    socket.on('message', (data) => {
      const name = noticeName(data);
      if (name === undefined || !RELAYED_NOTICES.has(name)) return;
      for (const other of connections) {
        if (other !== connection && other.accountId === connection.accountId)
          send(other, { t: name });
      }
    });
    send(connection, { t: 'hello' });
  }

  function upgrade(request: IncomingMessage, socket: Duplex, head: Buffer): void {
    const url = new URL(request.url ?? '/', 'http://service.invalid');
    if (url.pathname !== '/api/ws') return refuseUpgrade(socket, '404 Not Found');
    const holder = tickets.take(url.searchParams.get('ticket') ?? '');
    if (!holder) return refuseUpgrade(socket, '401 Unauthorized');
    sockets.handleUpgrade(request, socket, head, (ws) => accept(ws, holder));
  }

  return {
    issueTicket: (holder: Ticket): string => tickets.issue(holder),

    notify,

    /** Tells the device's open sockets that it was revoked and closes them with 4001. */
    revoked(deviceId: string): void {
      for (const connection of connections) {
        if (connection.deviceId !== deviceId) continue;
        send(connection, { t: 'device.revoked' });
        connection.socket.close(REVOKED_CLOSE_CODE, 'device revoked');
        connections.delete(connection);
      }
    },

    attach(server: Server): void {
      server.on('upgrade', upgrade);
    },

    close(): void {
      for (const connection of connections) connection.socket.terminate();
      connections.clear();
      sockets.close();
    },
  };
}

export type Realtime = ReturnType<typeof createRealtime>;
