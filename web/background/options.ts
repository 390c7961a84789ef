/** The scene's published version. */
export const TESSALOCK_BG_VERSION = '2026-09-30.1';

const DEFAULT_TAG = 'Kept safe. Opened together.';
const TAG_LIMIT = 44;

export interface SceneSettings {
  /** Time scale. */
  speed: number;
  /** Bloom strength factor; 0 turns bloom off. */
  bloom: number;
  exposure: number;
  /** Background and fog colour. */
  ground: string;
  pixelRatioCap: number;
  lite: boolean | 'auto';
  /** "window" sizes to the viewport, "element" to the canvas's own box. */
  fit: 'window' | 'element';
  /** Draw the etched product name. */
  logo: boolean;
  tag: string;
}

export type SceneOptions = Partial<Omit<SceneSettings, 'tag'>> & { tag?: string | null };

export const TESSALOCK_DEFAULTS: Readonly<SceneSettings> = Object.freeze({
  speed: 1,
  bloom: 1,
  exposure: 0.9,
  ground: '#1d2023',
  pixelRatioCap: 2,
  lite: 'auto',
  fit: 'window',
  logo: true,
  tag: DEFAULT_TAG,
});

/** The options over their defaults; the tag is cut to 44 characters, null means the default. */
export function resolveOptions(options: SceneOptions = {}): SceneSettings {
  const settings: SceneSettings = { ...TESSALOCK_DEFAULTS };
  for (const key of Object.keys(TESSALOCK_DEFAULTS) as (keyof SceneSettings)[]) {
    const value = options[key];
    if (value !== undefined && value !== null)
      (settings as unknown as Record<string, unknown>)[key] = value;
  }
  settings.tag = [...String(settings.tag)].slice(0, TAG_LIMIT).join('');
  return settings;
}

interface DeviceScope {
  matchMedia?: (query: string) => { matches: boolean };
  navigator?: { hardwareConcurrency?: number; deviceMemory?: number };
}

/** True on devices that should draw the lighter scene: coarse pointer, small screen, few cores or little memory. */
export function prefersLite(
  smallestSide: number,
  scope: DeviceScope = globalThis as unknown as DeviceScope,
): boolean {
  try {
    if (scope.matchMedia?.('(pointer: coarse)').matches) return true;
    if (smallestSide < 700) return true;
    const cores = scope.navigator?.hardwareConcurrency;
    if (typeof cores === 'number' && cores > 0 && cores <= 4) return true;
    const memory = scope.navigator?.deviceMemory;
    if (typeof memory === 'number' && memory > 0 && memory <= 4) return true;
    return false;
  } catch {
    return false;
  }
}
