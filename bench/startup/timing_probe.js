// Body of a function run in a page: its load and paint times, relative to
// performance.timeOrigin (an absolute wall-clock time in milliseconds).
const navigation = performance.getEntriesByType('navigation')[0];
const paints = Object.fromEntries(
  performance.getEntriesByType('paint').map((entry) => [entry.name, entry.startTime]),
);
return {
  path: location.pathname,
  origin: performance.timeOrigin,
  load: navigation && navigation.loadEventEnd > 0 ? navigation.loadEventEnd : null,
  firstPaint: paints['first-paint'] ?? paints['first-contentful-paint'] ?? null,
};
