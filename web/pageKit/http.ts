import { apiBase, createHttp, hostFetch } from '../core/api';

/**
 * The web client's one HTTP client: through the host bridge in the desktop
 * program, else to the page's own origin. Made when first imported, which the
 * entry script does only after publishing the bridge.
 */
export const http = createHttp({ base: apiBase(), fetch: hostFetch });
