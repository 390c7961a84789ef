import preact from '@preact/preset-vite';
import { pageBundle } from '../pageBundle.ts';

// Bundles the page side, components and libsodium included, as one script.
export default pageBundle(import.meta.dirname, 'page.tsx', 'attachmentsBenchBundle', [preact()]);
