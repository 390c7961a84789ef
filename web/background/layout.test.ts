import { describe, expect, it } from 'vitest';
import { computeLayout, DIAL_Y, HOLDERS, layoutKey, PATH_SAMPLES } from './layout';

describe('scene layout', () => {
  it.each([
    // aspect, half-height, portrait, spread, top, bottom
    ['16:9', 1600, 900, 4.6, false, 5.75, 3.25, 0.1],
    ['square', 800, 800, 5.4, true, 3.95, 6.35, -2.6],
    ['tall 0.5', 400, 800, 5.4, true, 3.4, 6.35, -2.6],
  ])('lays out %s', (_, width, height, halfHeight, portrait, spread, top, bottom) => {
    const layout = computeLayout(width, height);
    expect(layout.halfHeight).toBeCloseTo(halfHeight, 6);
    expect(layout.portrait).toBe(portrait);
    expect(layout.spread).toBeCloseTo(spread, 6);
    expect(layout.plates.PARTNER[0]).toBeCloseTo(-spread, 6);
    expect(layout.plates.PARTNER[1]).toBeCloseTo(top, 6);
    expect(layout.plates.ATTORNEY[0]).toBeCloseTo(spread, 6);
    expect(layout.plates['DEPOSIT BOX'][1]).toBeCloseTo(bottom, 6);
    expect(layout.plates.WAIT).toEqual([
      layout.plates.ATTORNEY[0],
      layout.plates['DEPOSIT BOX'][1],
    ]);
    // The camera shows the half-height through its 36° field of view.
    expect(layout.distance * Math.tan((18 * Math.PI) / 180)).toBeCloseTo(halfHeight, 6);
  });

  it('runs every groove from above its plate to its socket in 221 points', () => {
    const layout = computeLayout(1600, 900);
    for (const holder of HOLDERS) {
      const path = layout.paths[holder];
      expect(path).toHaveLength(PATH_SAMPLES);
      const [plateX, plateY] = layout.plates[holder];
      expect(path[0]![0]).toBeCloseTo(plateX, 6);
      expect(path[0]![1]).toBeCloseTo(plateY + 0.12, 6);
      const end = path[PATH_SAMPLES - 1]!;
      expect(Math.hypot(end[0], end[1] - DIAL_Y)).toBeCloseTo(0.24, 6);
    }
    // "ATTORNEY" mirrors "PARTNER".
    layout.paths.ATTORNEY.forEach(([x, y], index) => {
      expect(x).toBeCloseTo(-layout.paths.PARTNER[index]![0], 6);
      expect(y).toBeCloseTo(layout.paths.PARTNER[index]![1], 6);
    });
  });

  it('samples the grooves evenly', () => {
    const path = computeLayout(800, 800).paths['DEPOSIT BOX'];
    const steps = path
      .slice(1)
      .map(([x, y], index) => Math.hypot(x - path[index]![0], y - path[index]![1]));
    expect(Math.max(...steps) / Math.min(...steps)).toBeLessThan(1.05);
  });

  it('keeps the wide layout with spread 5.75 before the first size', () => {
    const layout = computeLayout(0, 0);
    expect(layout.portrait).toBe(false);
    expect(layout.spread).toBe(5.75);
    expect(layoutKey(layout)).toBe('5.75:l');
    expect(layoutKey(computeLayout(1920, 1080))).toBe('5.75:l');
  });
});
