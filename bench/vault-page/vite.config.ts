import { pageBundle } from '../pageBundle.ts';

// Bundles the page side of the benchmark, libsodium included, as one script.
export default pageBundle(import.meta.dirname, 'page.ts', 'vaultPageBenchBundle');
