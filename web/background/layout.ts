/** Where the scene's pieces stand for a given canvas shape. Scene units; the door's centre is at x 0. */
export const DOOR_CENTRE_Y = 1.9;
export const WALL_Z = -2.1;
export const DOOR_FACE_Z = WALL_Z + 0.28;
export const RING_FACE_Z = WALL_Z + 0.36;
export const FIELD_OF_VIEW = 36;
export const DIAL_Y = DOOR_CENTRE_Y - 2.4;
export const PATH_SAMPLES = 221;

export type HolderName = 'PARTNER' | 'ATTORNEY' | 'DEPOSIT BOX';
export const HOLDERS: readonly HolderName[] = ['PARTNER', 'ATTORNEY', 'DEPOSIT BOX'];
/** Each holder's socket on the dial, in degrees. */
export const SOCKET_DEGREES: Record<HolderName, number> = {
  PARTNER: 150,
  ATTORNEY: 30,
  'DEPOSIT BOX': 270,
};

export type Point = readonly [number, number];

export interface Layout {
  aspect: number;
  halfHeight: number;
  /** Camera distance in front of the door that shows `halfHeight`. */
  distance: number;
  portrait: boolean;
  spread: number;
  plates: Record<HolderName | 'WAIT', Point>;
  /** Each groove, sampled evenly from its plate to its socket. */
  paths: Record<HolderName, Point[]>;
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

/** The socket's point: 0.24 from the dial's centre in its direction. */
export function socketPoint(holder: HolderName): Point {
  const angle = (SOCKET_DEGREES[holder] * Math.PI) / 180;
  return [0.24 * Math.cos(angle), DIAL_Y + 0.24 * Math.sin(angle)];
}

function waypoints(
  holder: HolderName,
  portrait: boolean,
  spread: number,
  top: number,
  bottom: number,
): Point[] {
  const c = DOOR_CENTRE_Y;
  const d = spread;
  if (holder === 'ATTORNEY')
    return waypoints('PARTNER', portrait, spread, top, bottom).map(([x, y]) => [-x, y] as Point);
  if (holder === 'PARTNER')
    return portrait
      ? [
          [-d - 0.62, top - 0.95],
          [-4.75, c + 1.2],
          [-4.6, c - 1.9],
          [-3.1, c - 3.55],
          [-1.9, c - 3.4],
          [-1.1, c - 2.95],
          [-0.6, c - 2.55],
        ]
      : [
          [-d + 0.95, top - 1.1],
          [-d + 0.95, bottom + 0.2],
          [-d + 1.3, c - 2.9],
          [-2.9, c - 3.75],
          [-1.9, c - 3.4],
          [-1.1, c - 2.95],
          [-0.6, c - 2.55],
        ];
  return portrait
    ? [
        [-d + 0.95, bottom + 0.05],
        [-2.2, c - 4.1],
        [-1.2, c - 3.95],
        [-0.6, c - 3.2],
      ]
    : [
        [-d, bottom - 0.8],
        [-d + 0.55, c - 3.6],
        [-3, c - 4.3],
        [-1.3, c - 3.95],
        [-0.6, c - 3.2],
      ];
}

/** A Catmull-Rom spline through `points`, sampled at `count` points evenly spaced along its length. */
export function sampleSpline(points: readonly Point[], count: number): Point[] {
  const dense: Point[] = [];
  const at = (index: number) => points[clamp(index, 0, points.length - 1)]!;
  const steps = 40;
  for (let segment = 0; segment < points.length - 1; segment++) {
    const [p0, p1, p2, p3] = [at(segment - 1), at(segment), at(segment + 1), at(segment + 2)];
    for (let step = 0; step < steps; step++) {
      const t = step / steps;
      const t2 = t * t;
      const t3 = t2 * t;
      const axis = (i: 0 | 1) =>
        0.5 *
        (2 * p1[i] +
          (p2[i] - p0[i]) * t +
          (2 * p0[i] - 5 * p1[i] + 4 * p2[i] - p3[i]) * t2 +
          (3 * p1[i] - p0[i] - 3 * p2[i] + p3[i]) * t3);
      dense.push([axis(0), axis(1)]);
    }
  }
  dense.push(points[points.length - 1]!);
  const lengths = [0];
  for (let i = 1; i < dense.length; i++)
    lengths.push(
      lengths[i - 1]! +
        Math.hypot(dense[i]![0] - dense[i - 1]![0], dense[i]![1] - dense[i - 1]![1]),
    );
  const total = lengths[lengths.length - 1]!;
  const samples: Point[] = [];
  let index = 1;
  for (let n = 0; n < count; n++) {
    const wanted = (total * n) / (count - 1);
    while (index < dense.length - 1 && lengths[index]! < wanted) index++;
    const span = lengths[index]! - lengths[index - 1]! || 1;
    const f = clamp((wanted - lengths[index - 1]!) / span, 0, 1);
    const [a, b] = [dense[index - 1]!, dense[index]!];
    samples.push([a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f]);
  }
  return samples;
}

/** The layout for a canvas of `width` × `height`; before any real size, the wide layout with spread 5.75. */
export function computeLayout(width: number, height: number): Layout {
  const known = width > 0 && height > 0;
  const aspect = known ? width / height : 16 / 9;
  const halfHeight = clamp(6.9 / aspect, 4.6, 5.4);
  const distance = halfHeight / Math.tan(((FIELD_OF_VIEW / 2) * Math.PI) / 180);
  const portrait = known && aspect < 1.35;
  const spread = !known
    ? 5.75
    : portrait
      ? clamp(halfHeight * aspect - 1.45, 3.4, 4.2)
      : clamp(halfHeight * aspect - 1, 4.55, 5.75);
  const top = DOOR_CENTRE_Y + (portrait ? 4.45 : 1.35);
  const bottom = DOOR_CENTRE_Y - (portrait ? 4.5 : 1.8);
  const plates: Layout['plates'] = {
    PARTNER: [-spread, top],
    ATTORNEY: [spread, top],
    'DEPOSIT BOX': [-spread, bottom],
    WAIT: [spread, bottom],
  };
  const paths = {} as Layout['paths'];
  for (const holder of HOLDERS) {
    const [px, py] = plates[holder];
    const route: Point[] = [
      [px, py + 0.12],
      ...waypoints(holder, portrait, spread, top, bottom),
      socketPoint(holder),
    ];
    paths[holder] = sampleSpline(route, PATH_SAMPLES);
  }
  return { aspect, halfHeight, distance, portrait, spread, plates, paths };
}

/** The key that decides whether the grooves must be rebuilt. */
export const layoutKey = (layout: Layout) =>
  `${layout.spread.toFixed(2)}:${layout.portrait ? 'p' : 'l'}`;

/** The surface a groove point lies on, by its distance from the door's centre. */
export function surfaceDepth([x, y]: Point): number {
  const r = Math.hypot(x, y - DOOR_CENTRE_Y);
  if (r > 3.99) return WALL_Z + 0.01;
  if (r > 3.25) return RING_FACE_Z + 0.01;
  return DOOR_FACE_Z + 0.01;
}
