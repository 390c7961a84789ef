import type { Route } from '../http/router';
import type { Brand } from './brand';

/** GET /api/brand: the configured brand, or null; asked before anyone signs in. */
export function brandRoutes(brand: Brand | undefined): Route[] {
  return [{ method: 'GET', pattern: '/api/brand', handle: () => ({ brand: brand ?? null }) }];
}
