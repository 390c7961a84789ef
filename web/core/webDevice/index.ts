export { browserDeviceName } from './deviceName';
export { webDeviceStore, type WebDeviceStore } from './store';
export {
  ensureWebDevice,
  refreshDevices,
  registerWebDevice,
  webDeviceKey,
  type DeviceRuntimeState,
  type EnsureWebDeviceOptions,
  type LocksLike,
  type RegisterWebDeviceOptions,
  type StoredWebDevice,
  type WebDeviceState,
} from './webDevice';
