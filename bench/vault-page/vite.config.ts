import { pageBundle } from '../pageBundle';

// Bundles the page side of the benchmark, libsodium included, as one script.
export default pageBundle(import.meta.dirname, 'page.ts', 'vaultPageBenchBundle');
