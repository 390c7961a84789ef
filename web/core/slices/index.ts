export { mapInSlices, SLICE_MS, yieldToPage } from './slices';
