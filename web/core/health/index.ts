export type {
  CheckedRow,
  HealthBadge,
  HealthCounts,
  HealthReport,
  HealthResult,
  ItemHealth,
  TotpSite,
} from './types';
export { sha1Hex } from './sha1Hex';
export {
  BreachServiceError,
  createBreachCheck,
  rangeCount,
  rangeRequestsAtOnce,
  type BreachCheck,
  type BreachCheckOptions,
} from './breachCheck';
export { totpSiteIndex, type TotpSiteIndex } from './totpSiteIndex';
export {
  checkHealth,
  healthCounts,
  weakScore,
  scoreEach,
  sliceMs,
  type CheckHealthOptions,
  type HealthRow,
  type ScoreAll,
} from './checkHealth';
export { healthBadges, pruneHealth } from './pruneHealth';
