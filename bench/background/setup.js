// Sets the device up for one measured mode (the first argument): many cores for
// the full scene, two for lite mode, or reduced motion preferred; counts animation frames.
/* global arguments -- run as a WebDriver script body, which gets its arguments so */
const mode = arguments[0];
const cores = mode === 'lite' ? 2 : 16;
Object.defineProperty(navigator, 'hardwareConcurrency', { get: () => cores, configurable: true });
Object.defineProperty(navigator, 'deviceMemory', { get: () => 16, configurable: true });
if (!window.__benchMatch) {
  window.__benchMatch = window.matchMedia.bind(window);
  window.__benchFrames = { count: 0 };
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => (window.__benchFrames.count++, request(callback));
}
window.__benchReduced = mode === 'reduced';
window.matchMedia = (query) =>
  query === '(prefers-reduced-motion: reduce)'
    ? {
        matches: window.__benchReduced,
        media: query,
        addEventListener() {},
        removeEventListener() {},
      }
    : window.__benchMatch(query);
