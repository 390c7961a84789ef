import '@fontsource/barlow-condensed/latin-600.css';
import * as THREE from 'three';
import { EffectComposer } from 'three/examples/jsm/postprocessing/EffectComposer.js';
import { OutputPass } from 'three/examples/jsm/postprocessing/OutputPass.js';
import { RenderPass } from 'three/examples/jsm/postprocessing/RenderPass.js';
import { UnrealBloomPass } from 'three/examples/jsm/postprocessing/UnrealBloomPass.js';
import { RoomEnvironment } from 'three/examples/jsm/environments/RoomEnvironment.js';
import { createCycle, phaseProgress, stepCycle, type Phase } from './cycle';
import { computeLayout, layoutKey, type Layout } from './layout';
import { prefersLite, resolveOptions, type SceneOptions } from './options';
import { createRandom } from './random';
import { buildWorld, type World } from './world';

export { TESSALOCK_BG_VERSION, TESSALOCK_DEFAULTS, prefersLite } from './options';
export type { SceneOptions } from './options';

export interface SceneHandle {
  /** True once the scene dropped to lite mode by itself, lost its context, or stopped after an error. */
  readonly degraded: boolean;
  setGround(colour: string): void;
  dispose(): void;
}

/** What tests reach through the handle's hidden `testing` property. */
export interface SceneTesting {
  renderer: THREE.WebGLRenderer;
  scene: THREE.Scene;
  camera: THREE.PerspectiveCamera;
  readonly phase: Phase;
  readonly time: number;
  readonly lite: boolean;
  /** Runs the simulation `seconds` ahead in 1/60 s steps. */
  advance(seconds: number): void;
}

/**
 * The light (before tone mapping) above which a pixel glows. The lit steel
 * reflects the room's lights at several times 1, so a lower threshold blooms
 * the whole door into a white haze; above this only the hottest glows bloom.
 */
const BLOOM_THRESHOLD = 12;
const LABEL_FONT_FACE = '600 76px "Barlow Condensed"';
const PROBE_WARNING = '[tessalock-bg] frame time probe median over 24ms; switching to lite mode';
const FRAME_WARNING =
  '[tessalock-bg] animation frame threw; stopping (last frame stays on screen):';

const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle]! : (sorted[middle - 1]! + sorted[middle]!) / 2;
};

/** Starts the animated sign-in background in `canvas`. Errors while starting reach the caller. */
export function startTessalockBackground(
  canvas: HTMLCanvasElement,
  options: SceneOptions = {},
): SceneHandle {
  const settings = resolveOptions(options);
  const view = canvas.ownerDocument.defaultView ?? window;
  const reducedMotion = view.matchMedia?.('(prefers-reduced-motion: reduce)').matches ?? false;
  let lite =
    settings.lite === 'auto'
      ? prefersLite(Math.min(view.innerWidth, view.innerHeight))
      : settings.lite;
  let probeLite = false;
  let degraded = false;
  let disposed = false;
  let stopped = false;
  let contextLost = false;
  let stillDrawn = false;

  const random = createRandom();
  const renderer = new THREE.WebGLRenderer({
    canvas,
    antialias: !lite,
    powerPreference: 'low-power',
  });
  renderer.toneMapping = THREE.ACESFilmicToneMapping;
  renderer.toneMappingExposure = settings.exposure;
  const pixelRatio = () =>
    Math.min(view.devicePixelRatio || 1, lite ? 1.25 : Math.max(1, settings.pixelRatioCap));
  renderer.setPixelRatio(pixelRatio());

  const world: World = buildWorld(settings, random);
  const { scene, camera } = world;

  const pmrem = new THREE.PMREMGenerator(renderer);
  let environment = pmrem.fromScene(new RoomEnvironment(), 0.04);
  scene.environment = environment.texture;

  let composer: EffectComposer;
  let bloom: UnrealBloomPass | undefined;
  const buildComposer = () => {
    composer = new EffectComposer(renderer);
    composer.addPass(new RenderPass(scene, camera));
    bloom = undefined;
    if (!lite && settings.bloom > 0) {
      bloom = new UnrealBloomPass(
        new THREE.Vector2(256, 256),
        0.5 * settings.bloom,
        0.6,
        BLOOM_THRESHOLD,
      );
      composer.addPass(bloom);
    }
    composer.addPass(new OutputPass());
    composer.setPixelRatio(pixelRatio());
  };
  buildComposer();
  const disposeComposer = () => {
    bloom?.dispose();
    for (const pass of composer.passes) pass.dispose();
    composer.dispose();
  };

  // Layout.
  let layout: Layout = computeLayout(0, 0);
  let size: [number, number] = [0, 0];
  world.applyLayout(layout);
  const measure = (): [number, number] =>
    settings.fit === 'element'
      ? [canvas.clientWidth, canvas.clientHeight]
      : [view.innerWidth, view.innerHeight];
  const resize = () => {
    const [width, height] = measure();
    if (!width || !height) return;
    size = [width, height];
    renderer.setSize(width, height, settings.fit !== 'element');
    composer.setSize(width, height);
    const next = computeLayout(width, height);
    camera.aspect = next.aspect;
    camera.updateProjectionMatrix();
    const rebuild = layoutKey(next) !== layoutKey(layout);
    layout = next;
    world.setCamera(layout);
    if (rebuild) world.applyLayout(layout);
    // With reduced motion the still frame is redrawn at the new size, once it exists.
    if (reducedMotion && stillDrawn) draw();
  };

  // Simulation.
  const cycle = createCycle(random);
  let time = 0;
  const simulate = (seconds: number) => {
    time += seconds;
    stepCycle(cycle, seconds, random, (phase) => world.enterPhase(phase, cycle));
    world.update(cycle, phaseProgress(cycle), time, seconds, !lite);
  };

  const draw = () => {
    if (disposed || contextLost) return;
    composer.render();
  };

  // Frame loop.
  let frameRequest = 0;
  let lastFrame = 0;
  let pending = 0;
  let frames = 0;
  const earlyTimes: number[] = [];
  const lateTimes: number[] = [];
  const startedAt = performance.now();
  const switchToLite = () => {
    lite = true;
    probeLite = true;
    degraded = true;
    disposeComposer();
    renderer.setPixelRatio(pixelRatio());
    buildComposer();
    if (size[0]) composer.setSize(size[0], size[1]);
    world.hideSparks();
    console.warn(PROBE_WARNING);
  };
  const probe = (frameTime: number) => {
    if (lite) return;
    if (frames >= 11 && frames <= 18) {
      earlyTimes.push(frameTime);
      if (earlyTimes.length === 8 && median(earlyTimes) > 60) return switchToLite();
    }
    if (performance.now() - startedAt >= 10_000 && lateTimes.length < 60) {
      lateTimes.push(frameTime);
      if (lateTimes.length === 60 && median(lateTimes) > 24) switchToLite();
    }
  };
  const frame = (now: number) => {
    frameRequest = 0;
    if (!running()) return;
    try {
      frames++;
      const interval = lastFrame ? now - lastFrame : 0;
      const elapsed = Math.min(0.25, interval / 1000);
      lastFrame = now;
      pending += elapsed * settings.speed;
      frameRequest = view.requestAnimationFrame(frame);
      // Lite mode draws every other frame; the skipped frame's time carries over.
      if (lite && frames % 2 === 1) return;
      const seconds = pending;
      pending = 0;
      const steps = Math.ceil(seconds / (lite ? 0.1 : 0.05));
      for (let step = 0; step < steps; step++) simulate(seconds / steps);
      draw();
      if (interval) probe(interval);
    } catch (error) {
      stopped = true;
      degraded = true;
      if (frameRequest) view.cancelAnimationFrame(frameRequest);
      frameRequest = 0;
      console.warn(FRAME_WARNING, error);
    }
  };
  const running = () =>
    !disposed && !stopped && !contextLost && !reducedMotion && !canvas.ownerDocument.hidden;
  const startLoop = () => {
    if (frameRequest || !running()) return;
    lastFrame = 0;
    pending = 0;
    frameRequest = view.requestAnimationFrame(frame);
  };
  const stopLoop = () => {
    if (frameRequest) view.cancelAnimationFrame(frameRequest);
    frameRequest = 0;
  };

  const drawStill = () => {
    for (let step = 0; step < 480; step++) simulate(1 / 60);
    stillDrawn = true;
    draw();
  };

  // Listeners.
  const onVisibility = () => (canvas.ownerDocument.hidden ? stopLoop() : startLoop());
  const onLost = (event: Event) => {
    event.preventDefault();
    contextLost = true;
    degraded = true;
    stopLoop();
  };
  const onRestored = () => {
    contextLost = false;
    world.reupload();
    environment.dispose();
    environment = pmrem.fromScene(new RoomEnvironment(), 0.04);
    scene.environment = environment.texture;
    disposeComposer();
    buildComposer();
    if (size[0]) composer.setSize(size[0], size[1]);
    if (!probeLite && !stopped) degraded = false;
    if (reducedMotion) draw();
    else startLoop();
  };
  const observer =
    settings.fit === 'element' && typeof ResizeObserver === 'function'
      ? new ResizeObserver(resize)
      : undefined;
  if (observer) observer.observe(canvas);
  else view.addEventListener('resize', resize);
  canvas.ownerDocument.addEventListener('visibilitychange', onVisibility);
  canvas.addEventListener('webglcontextlost', onLost);
  canvas.addEventListener('webglcontextrestored', onRestored);

  // The condensed font arrives later; the labels are redrawn with it.
  void canvas.ownerDocument.fonts
    ?.load(LABEL_FONT_FACE)
    .then(() => {
      if (disposed) return;
      world.redrawLabels();
      if (reducedMotion) draw();
    })
    .catch(() => undefined);

  resize();
  // The camera and the pieces take their places before anything is drawn:
  // the first frame of the loop has no time to step.
  simulate(0);
  if (reducedMotion) drawStill();
  else startLoop();

  const handle: SceneHandle = {
    get degraded() {
      return degraded;
    },
    setGround(colour: string) {
      if (disposed) return;
      world.setGround(colour);
      if (reducedMotion) draw();
    },
    dispose() {
      if (disposed) return;
      disposed = true;
      stopLoop();
      observer?.disconnect();
      view.removeEventListener('resize', resize);
      canvas.ownerDocument.removeEventListener('visibilitychange', onVisibility);
      canvas.removeEventListener('webglcontextlost', onLost);
      canvas.removeEventListener('webglcontextrestored', onRestored);
      try {
        world.dispose();
        environment.dispose();
        pmrem.dispose();
        disposeComposer();
        const gl = renderer.getContext();
        renderer.dispose();
        gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
        gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
      } catch {
        // Freeing is best effort; the canvas goes with the page.
      }
    },
  };
  const testing: SceneTesting = {
    renderer,
    scene,
    camera,
    get phase() {
      return cycle.phase;
    },
    get time() {
      return time;
    },
    get lite() {
      return lite;
    },
    advance(seconds: number) {
      for (let step = 0; step < Math.round(seconds * 60); step++) simulate(1 / 60);
    },
  };
  Object.defineProperty(handle, 'testing', { value: testing, enumerable: false });
  return handle;
}
