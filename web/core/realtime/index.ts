export {
  connectRealtime,
  REVOKED_CLOSE_CODE,
  type RealtimeConnection,
  type RealtimeOptions,
  type RealtimeSocket,
  type RealtimeSocketConstructor,
  type RealtimeStopReason,
} from './connectRealtime';
export { socketAddress } from './socketAddress';
