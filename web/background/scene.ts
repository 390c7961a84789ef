/** Options of the sign-in background scene. */
export interface SceneOptions {
  lite?: boolean | 'auto';
  ground?: string;
  fit?: 'window' | 'element';
}

export interface SceneHandle {
  readonly degraded: boolean;
  setGround(colour: string): void;
  dispose(): void;
}

/**
 * Starts the animated sign-in background in `canvas`. This build carries no
 * renderer for it, so starting fails and the sign-in frame keeps its plain
 * background.
 */
export function startTessalockBackground(
  _canvas: HTMLCanvasElement,
  _options: SceneOptions = {},
): SceneHandle {
  throw new Error('this build has no 3D renderer for the sign-in background');
}
