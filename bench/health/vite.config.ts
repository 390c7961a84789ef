import { pageBundle } from '../pageBundle.ts';

// Bundles the page side, estimator and site list included, as one script.
export default pageBundle(import.meta.dirname, 'page.ts', 'healthBenchBundle');
