export {
  receiveClips,
  sendClip,
  UNKNOWN_SENDER,
  type ClipSender,
  type ClipWireMessage,
  type ReceiveClipsInput,
  type ReceivedClip,
  type SendClipInput,
} from './clips';
