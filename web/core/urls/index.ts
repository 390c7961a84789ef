export { isWebUrl, parseUrl } from './parseUrl';
export { registrableDomain } from './registrableDomain';
export { uriMatches, type MatchableUri } from './uriMatches';
export {
  matchItems,
  rankMatches,
  type MatchableItem,
  type MatchTier,
  type RankedMatch,
} from './rankMatches';
