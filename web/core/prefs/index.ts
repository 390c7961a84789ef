export {
  cleanArtPrefs,
  cleanFillPrefs,
  cleanPrefs,
  defaultLockMinutes,
  maxLockMinutes,
  validLockMinutes,
  type FillChoice,
  type Prefs,
  type UnitSetting,
} from './prefs';
export { fetchPrefs, isUnreadablePrefs, maxSealedPrefs, storePrefs } from './servicePrefs';
