import { pageBundle } from '../pageBundle.ts';

// Bundles the page side of the web view mode as one script.
export default pageBundle(import.meta.dirname, 'page.ts', 'importBenchBundle');
