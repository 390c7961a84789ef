export { ensureAccountSigningKey, type SigningKeyHolder } from './signingKey';
export {
  listDevices,
  otherDevices,
  registerDevice,
  removeDevice,
  type Device,
  type OwnDevice,
  type RegisterDeviceInput,
} from './devices';
