import * as THREE from 'three';
import type { CycleState, Phase } from './cycle';
import {
  DIAL_Y,
  DOOR_CENTRE_Y,
  DOOR_FACE_Z,
  FIELD_OF_VIEW,
  HOLDERS,
  RING_FACE_Z,
  SOCKET_DEGREES,
  WALL_Z,
  surfaceDepth,
  type HolderName,
  type Layout,
  type Point,
} from './layout';
import type { SceneSettings } from './options';
import type { Random } from './random';
import { Sparks } from './sparks';
import { drawClock, drawLabel, drawLogo, drawSteel, type LabelMaps } from './textures';

const ORANGE = new THREE.Color(1, 0.42, 0.08);
const RED = new THREE.Color(1, 0.06, 0.03);
const C = DOOR_CENTRE_Y;
const UPRIGHT = Math.PI / 2;
const TRAVELLED: Phase[] = ['dock', 'fuse', 'deny', 'wait', 'unbolt', 'open', 'rebolt'];
const HOT: Phase[] = ['heat', 'travel', 'dock', 'fuse', 'wait', 'unbolt', 'open'];
const SOCKETS_LIT: Phase[] = ['fuse', 'wait', 'unbolt', 'open'];

const ease = (value: number, target: number, rate: number, seconds: number) =>
  value + (target - value) * (1 - Math.exp(-rate * seconds));
const clamp01 = (value: number) => Math.min(1, Math.max(0, value));
const smooth = (t: number) => t * t * (3 - 2 * t);
const socketAngle = (holder: HolderName) => {
  const degrees = SOCKET_DEGREES[holder];
  return ((degrees > 180 ? degrees - 360 : degrees) * Math.PI) / 180;
};

export interface World {
  scene: THREE.Scene;
  camera: THREE.PerspectiveCamera;
  applyLayout(layout: Layout): void;
  setCamera(layout: Layout): void;
  enterPhase(phase: Phase, cycle: CycleState): void;
  update(
    cycle: CycleState,
    progress: number,
    time: number,
    seconds: number,
    sparksOn: boolean,
  ): void;
  hideSparks(): void;
  redrawLabels(): void;
  reupload(): void;
  setGround(colour: string): void;
  dispose(): void;
}

interface Label {
  text: string;
  maps: LabelMaps;
  textures: THREE.CanvasTexture[];
  material: THREE.MeshStandardMaterial;
  glow: number;
}

interface GrooveUniforms {
  [name: string]: THREE.IUniform<number>;
  uHead: THREE.IUniform<number>;
  uGlow: THREE.IUniform<number>;
  uHeadOn: THREE.IUniform<number>;
  uStart: THREE.IUniform<number>;
  uEnd: THREE.IUniform<number>;
  uLength: THREE.IUniform<number>;
}

interface Holder {
  name: HolderName;
  plate: THREE.Group;
  label: Label;
  piece: THREE.Mesh;
  pieceMaterial: THREE.MeshStandardMaterial;
  light: THREE.PointLight;
  socket: THREE.MeshStandardMaterial;
  groove?: THREE.Mesh;
  lip?: THREE.Mesh;
  grooveUniforms: GrooveUniforms;
  path: Point[];
  heat: number;
  socketHeat: number;
  socketRed: number;
  glow: number;
}

function roundedRect(width: number, height: number, radius: number): THREE.Shape {
  const [x, y] = [-width / 2, -height / 2];
  const shape = new THREE.Shape();
  shape.moveTo(x + radius, y);
  shape.lineTo(x + width - radius, y);
  shape.quadraticCurveTo(x + width, y, x + width, y + radius);
  shape.lineTo(x + width, y + height - radius);
  shape.quadraticCurveTo(x + width, y + height, x + width - radius, y + height);
  shape.lineTo(x + radius, y + height);
  shape.quadraticCurveTo(x, y + height, x, y + height - radius);
  shape.lineTo(x, y + radius);
  shape.quadraticCurveTo(x, y, x + radius, y);
  return shape;
}

function ringShape(inner: number, outer: number): THREE.Shape {
  const shape = new THREE.Shape();
  shape.absarc(0, 0, outer, 0, Math.PI * 2, false);
  const hole = new THREE.Path();
  hole.absarc(0, 0, inner, 0, Math.PI * 2, true);
  shape.holes.push(hole);
  return shape;
}

/** The key piece: a toothed ring sector around +x, centred on its own middle. */
function keyPieceGeometry(): THREE.ExtrudeGeometry {
  const shape = new THREE.Shape();
  const steps = 30;
  const span = 0.95;
  for (let step = 0; step <= steps; step++) {
    const angle = -span + (2 * span * step) / steps;
    const group = Math.min(5, Math.floor(step / 5));
    const radius = group % 2 === 1 ? 0.3 : 0.37;
    const [x, y] = [Math.cos(angle) * radius, Math.sin(angle) * radius];
    if (step === 0) shape.moveTo(x, y);
    else shape.lineTo(x, y);
  }
  shape.absarc(0, 0, 0.08, span, -span, true);
  const geometry = new THREE.ExtrudeGeometry(shape, {
    depth: 0.08,
    bevelEnabled: false,
    curveSegments: 12,
  });
  geometry.translate(-0.225, 0, 0);
  return geometry;
}

const GROOVE_VERTEX = `
attribute float along;
varying float vAlong;
void main() {
  vAlong = along;
  gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
}`;
const GROOVE_FRAGMENT = `
uniform float uHead, uGlow, uHeadOn, uStart, uEnd, uLength;
varying float vAlong;
void main() {
  if (vAlong < uStart || vAlong > uEnd) discard;
  float behind = (uHead - vAlong) * uLength;
  float trail = behind >= 0.0 ? exp(-7.0 * behind) : 0.0;
  float head = exp(-abs(behind) * 30.0) * uHeadOn;
  vec3 colour = vec3(0.035, 0.037, 0.04) + vec3(1.0, 0.42, 0.08) * trail * uGlow * 2.5
    + vec3(1.0, 0.85, 0.6) * head * 4.0;
  gl_FragColor = vec4(colour, 1.0);
}`;
const RING_FRAGMENT = `
uniform float uProgress;
varying vec3 vPosition;
void main() {
  float turn = atan(vPosition.x, vPosition.y) / 6.2831853;
  if (turn < 0.0) turn += 1.0;
  float lit = turn <= uProgress ? 1.0 : 0.0;
  gl_FragColor = vec4(mix(vec3(0.06, 0.06, 0.065), vec3(1.0, 0.42, 0.08) * 3.0, lit), 1.0);
}`;
const RING_VERTEX = `
varying vec3 vPosition;
void main() {
  vPosition = position;
  gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
}`;
const LOGO_VERTEX = `
varying vec2 vUv;
void main() {
  vUv = uv;
  gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
}`;
const LOGO_FRAGMENT = `
uniform sampler2D map;
uniform float uReveal, uGlow;
varying vec2 vUv;
void main() {
  float ink = texture2D(map, vUv).a;
  float px = vUv.x * 1024.0;
  if (px > uReveal || ink < 0.02) discard;
  float hot = clamp(1.0 - (uReveal - px) / 190.0, 0.0, 1.0);
  vec3 glow = mix(vec3(1.0, 0.42, 0.08) * 1.6 * uGlow, vec3(1.0, 0.95, 0.85) * 5.0, hot * hot);
  gl_FragColor = vec4(vec3(0.05) + glow * ink, ink);
}`;

/** Builds the vault door, its wall, plates, grooves, logo and sparks. */
export function buildWorld(settings: SceneSettings, random: Random): World {
  const scene = new THREE.Scene();
  const ground = new THREE.Color(settings.ground);
  scene.background = ground.clone();
  scene.fog = new THREE.Fog(ground.clone(), 24, 48);
  const camera = new THREE.PerspectiveCamera(FIELD_OF_VIEW, 16 / 9, 0.1, 100);
  const textures: THREE.Texture[] = [];
  const track = <T extends THREE.Texture>(texture: T) => (textures.push(texture), texture);
  const add = <T extends THREE.Object3D>(object: T, parent: THREE.Object3D = scene) => (
    parent.add(object),
    object
  );

  // Surroundings.
  add(new THREE.DirectionalLight(0xfff1e0, 1.6)).position.set(-6, 9, 10);
  add(new THREE.DirectionalLight(0xc4ccff, 0.9)).position.set(9, 3, -4);
  const hemisphere = add(new THREE.HemisphereLight(0xcfd3d6, ground.clone(), 0.4));

  // Steel, drawn first so that the textures are the same on every start.
  const steel = drawSteel(random);
  const steelMap = track(new THREE.CanvasTexture(steel.colour));
  steelMap.colorSpace = THREE.SRGBColorSpace;
  const roughMap = track(new THREE.CanvasTexture(steel.roughness));
  for (const map of [steelMap, roughMap]) {
    map.wrapS = map.wrapT = THREE.RepeatWrapping;
    map.repeat.set(3, 3);
  }
  const wallMaterial = new THREE.MeshStandardMaterial({
    map: steelMap,
    roughnessMap: roughMap,
    metalness: 0.6,
    envMapIntensity: 0.55,
  });
  add(new THREE.Mesh(new THREE.PlaneGeometry(54, 30), wallMaterial)).position.set(0, C, WALL_Z);

  const darkSteel = new THREE.MeshStandardMaterial({
    color: 0x8f9398,
    metalness: 0.85,
    roughness: 0.42,
  });
  const lightSteel = new THREE.MeshStandardMaterial({
    color: 0xe4e6e8,
    metalness: 0.8,
    roughness: 0.32,
  });
  const blackMetal = new THREE.MeshStandardMaterial({
    color: 0x15171a,
    metalness: 0.7,
    roughness: 0.5,
  });
  const bevel = {
    bevelEnabled: true,
    bevelThickness: 0.03,
    bevelSize: 0.03,
    bevelSegments: 2,
    curveSegments: 64,
  };

  const ring = add(
    new THREE.Mesh(
      new THREE.ExtrudeGeometry(ringShape(3.34, 3.97), { depth: 0.28, ...bevel }),
      darkSteel,
    ),
  );
  ring.position.set(0, C, RING_FACE_Z - 0.28 - 0.03);
  const door = add(
    new THREE.Mesh(
      new THREE.ExtrudeGeometry(new THREE.Shape().absarc(0, 0, 3.2, 0, Math.PI * 2, false), {
        depth: 0.2,
        ...bevel,
      }),
      lightSteel,
    ),
  );
  door.position.set(0, C, DOOR_FACE_Z - 0.2 - 0.03);
  for (const [inner, outer] of [
    [2.93, 2.96],
    [2.84, 2.855],
  ])
    add(new THREE.Mesh(new THREE.RingGeometry(inner, outer, 96), blackMetal)).position.set(
      0,
      C,
      DOOR_FACE_Z + 0.002,
    );

  const rivet = new THREE.SphereGeometry(0.075, 12, 6, 0, Math.PI * 2, 0, Math.PI / 2);
  for (let n = 0; n < 28; n++) {
    const angle = (n / 28) * Math.PI * 2;
    const mesh = add(new THREE.Mesh(rivet, darkSteel));
    mesh.rotation.x = Math.PI / 2;
    mesh.scale.set(1, 0.5, 1);
    mesh.position.set(Math.cos(angle) * 3.8, C + Math.sin(angle) * 3.8, RING_FACE_Z);
  }

  for (const offset of [1.55, -1.55]) {
    const hinge = add(new THREE.Group());
    hinge.position.set(4.05, C + offset, RING_FACE_Z + 0.1);
    add(new THREE.Mesh(new THREE.BoxGeometry(0.5, 0.7, 0.16), darkSteel), hinge).position.x = -0.2;
    add(new THREE.Mesh(new THREE.CylinderGeometry(0.2, 0.2, 0.95, 24), lightSteel), hinge);
    for (const end of [0.5, -0.5])
      add(
        new THREE.Mesh(new THREE.CylinderGeometry(0.12, 0.2, 0.06, 24), darkSteel),
        hinge,
      ).position.y = end;
  }

  const rod = new THREE.CylinderGeometry(0.085, 0.085, 0.5, 12);
  const ball = new THREE.SphereGeometry(0.085, 12, 8);
  const bolts: THREE.Group[] = [];
  for (let n = 0; n < 16; n++) {
    // Clockwise from the one just left of the top.
    const angle = UPRIGHT + Math.PI / 16 - (n * Math.PI * 2) / 16;
    const bolt = add(new THREE.Group());
    bolt.rotation.z = angle - UPRIGHT;
    bolt.userData.angle = angle;
    add(new THREE.Mesh(rod, lightSteel), bolt);
    add(new THREE.Mesh(ball, lightSteel), bolt).position.y = 0.25;
    add(new THREE.Mesh(ball, lightSteel), bolt).position.y = -0.25;
    bolts.push(bolt);
    const keeper = add(new THREE.Mesh(new THREE.BoxGeometry(0.22, 0.16, 0.06), blackMetal));
    keeper.position.set(Math.cos(angle) * 3.7, C + Math.sin(angle) * 3.7, RING_FACE_Z + 0.02);
    keeper.rotation.z = angle - UPRIGHT;
  }
  const placeBolts = (out: (n: number) => number) =>
    bolts.forEach((bolt, n) => {
      const radius = 3.33 - 0.3 * out(n);
      const angle = bolt.userData.angle as number;
      bolt.position.set(Math.cos(angle) * radius, C + Math.sin(angle) * radius, DOOR_FACE_Z + 0.06);
    });
  placeBolts(() => 0);

  const seamMaterials = [0.45, 1].map(
    (strength) =>
      new THREE.MeshBasicMaterial({
        color: 0x000000,
        blending: THREE.AdditiveBlending,
        transparent: true,
        depthWrite: false,
        userData: { strength },
      }),
  );
  add(new THREE.Mesh(new THREE.RingGeometry(3.18, 3.36, 128), seamMaterials[0])).position.set(
    0,
    C,
    RING_FACE_Z + 0.005,
  );
  add(new THREE.Mesh(new THREE.RingGeometry(3.22, 3.3, 128), seamMaterials[1])).position.set(
    0,
    C,
    RING_FACE_Z + 0.01,
  );
  const seamLight = add(new THREE.PointLight(0xff7a1a, 0, 9, 2));
  seamLight.position.set(0, C, DOOR_FACE_Z + 1.2);

  // The dial and its three sockets.
  const dial = add(new THREE.Group());
  dial.position.set(0, DIAL_Y, DOOR_FACE_Z + 0.01);
  add(new THREE.Mesh(new THREE.CircleGeometry(0.4, 48), blackMetal), dial);
  add(new THREE.Mesh(new THREE.TorusGeometry(0.4, 0.03, 8, 48), darkSteel), dial);
  for (let n = 0; n < 6; n++) {
    const spoke = add(new THREE.Mesh(new THREE.BoxGeometry(0.7, 0.018, 0.02), darkSteel), dial);
    spoke.rotation.z = (n * Math.PI) / 6;
    spoke.position.z = 0.012;
  }
  add(
    new THREE.Mesh(new THREE.CylinderGeometry(0.07, 0.07, 0.06, 20), lightSteel),
    dial,
  ).rotation.x = UPRIGHT;
  const dialLight = add(new THREE.PointLight(0xff7a1a, 0, 3, 2), dial);
  dialLight.position.z = 0.5;

  // Labels.
  const labels: Label[] = [];
  const makeLabel = (
    text: string,
    width: number,
    parent: THREE.Object3D,
    x: number,
    y: number,
    z: number,
  ) => {
    const maps = drawLabel(text);
    const [alpha, colour, emissive] = [
      track(new THREE.CanvasTexture(maps.alpha)),
      track(new THREE.CanvasTexture(maps.colour)),
      track(new THREE.CanvasTexture(maps.emissive)),
    ];
    colour.colorSpace = emissive.colorSpace = THREE.SRGBColorSpace;
    const material = new THREE.MeshStandardMaterial({
      map: colour,
      alphaMap: alpha,
      emissiveMap: emissive,
      emissive: 0xffffff,
      emissiveIntensity: 0,
      transparent: true,
      metalness: 0.5,
      roughness: 0.5,
    });
    add(new THREE.Mesh(new THREE.PlaneGeometry(width, width / 4), material), parent).position.set(
      x,
      y,
      z,
    );
    const label: Label = { text, maps, textures: [alpha, colour, emissive], material, glow: 0 };
    labels.push(label);
    return label;
  };
  const doorLabels = [
    makeLabel('MINE', 0.9, scene, -0.95, DIAL_Y, DOOR_FACE_Z + 0.01),
    makeLabel('THEIRS', 0.9, scene, 0.95, DIAL_Y, DOOR_FACE_Z + 0.01),
    makeLabel('SHARED', 1.1, scene, 0, C - 3.66, RING_FACE_Z + 0.01),
  ];
  let doorGlow = 0;

  // Plates.
  const plateGeometry = new THREE.ExtrudeGeometry(roundedRect(1.5, 1.3, 0.14), {
    depth: 0.08,
    ...bevel,
    curveSegments: 6,
  });
  const makePlate = (text: string) => {
    const plate = add(new THREE.Group());
    add(new THREE.Mesh(plateGeometry, darkSteel), plate);
    for (const [x, y] of [
      [-0.62, -0.52],
      [0.62, -0.52],
      [-0.62, 0.52],
      [0.62, 0.52],
    ] as const) {
      const mesh = add(new THREE.Mesh(rivet, lightSteel), plate);
      mesh.rotation.x = UPRIGHT;
      mesh.scale.set(0.6, 0.3, 0.6);
      mesh.position.set(x, y, 0.11);
    }
    const label = makeLabel(text, 1.2, plate, 0, -0.42, 0.115);
    return { plate, label };
  };
  const pieceGeometry = keyPieceGeometry();
  const recessGeometry = new THREE.CircleGeometry(0.42, 32);
  const holders: Holder[] = HOLDERS.map((name) => {
    const { plate, label } = makePlate(name);
    add(new THREE.Mesh(recessGeometry, blackMetal), plate).position.set(0, 0.12, 0.112);
    const pieceMaterial = new THREE.MeshStandardMaterial({
      color: 0x6a6e74,
      metalness: 0.8,
      roughness: 0.35,
      emissive: 0x000000,
    });
    const piece = add(new THREE.Mesh(pieceGeometry, pieceMaterial));
    const light = add(new THREE.PointLight(0xff7a1a, 0, 2.5, 2));
    const angle = socketAngle(name);
    const socket = new THREE.MeshStandardMaterial({
      color: 0x111214,
      emissive: 0x000000,
      metalness: 0.4,
      roughness: 0.6,
    });
    add(
      new THREE.Mesh(new THREE.RingGeometry(0.09, 0.36, 24, 1, angle - 0.95, 1.9), socket),
      dial,
    ).position.z = 0.006;
    return {
      name,
      plate,
      label,
      piece,
      pieceMaterial,
      light,
      socket,
      grooveUniforms: {
        uHead: { value: 0 },
        uGlow: { value: 0 },
        uHeadOn: { value: 0 },
        uStart: { value: 0 },
        uEnd: { value: 1 },
        uLength: { value: 1 },
      },
      path: [],
      heat: 0,
      socketHeat: 0,
      socketRed: 0,
      glow: 0,
    };
  });
  const grooveMaterials = holders.map(
    (holder) =>
      new THREE.ShaderMaterial({
        uniforms: holder.grooveUniforms,
        vertexShader: GROOVE_VERTEX,
        fragmentShader: GROOVE_FRAGMENT,
      }),
  );
  const lipMaterial = new THREE.MeshStandardMaterial({
    color: 0x3a3e43,
    metalness: 0.8,
    roughness: 0.45,
  });

  // The waiting-period plate.
  const { plate: waitPlate, label: waitLabel } = makePlate('WAITING PERIOD');
  const clockMap = track(new THREE.CanvasTexture(drawClock()));
  clockMap.colorSpace = THREE.SRGBColorSpace;
  add(
    new THREE.Mesh(
      new THREE.CircleGeometry(0.42, 48),
      new THREE.MeshStandardMaterial({ map: clockMap, metalness: 0.3, roughness: 0.6 }),
    ),
    waitPlate,
  ).position.set(0, 0.12, 0.112);
  const ringUniforms = { uProgress: { value: 0 } };
  add(
    new THREE.Mesh(
      new THREE.RingGeometry(0.43, 0.48, 64),
      new THREE.ShaderMaterial({
        uniforms: ringUniforms,
        vertexShader: RING_VERTEX,
        fragmentShader: RING_FRAGMENT,
      }),
    ),
    waitPlate,
  ).position.set(0, 0.12, 0.113);
  const hand = add(new THREE.Group(), waitPlate);
  hand.position.set(0, 0.12, 0.12);
  add(new THREE.Mesh(new THREE.BoxGeometry(0.025, 0.34, 0.01), lightSteel), hand).position.y = 0.15;
  let dialProgress = 0;
  let seam = 0;

  // The etched name.
  let logoUniforms:
    | {
        map: THREE.IUniform<THREE.Texture>;
        uReveal: THREE.IUniform<number>;
        uGlow: THREE.IUniform<number>;
      }
    | undefined;
  let etchLight: THREE.PointLight | undefined;
  let etchSprite: THREE.Sprite | undefined;
  const logoCanvas = settings.logo ? drawLogo('Tessalock', settings.tag) : undefined;
  const logoCentre = new THREE.Vector3(0, C + 2.42, DOOR_FACE_Z + 0.012);
  if (logoCanvas) {
    const logoMap = track(new THREE.CanvasTexture(logoCanvas));
    logoUniforms = { map: { value: logoMap }, uReveal: { value: 0 }, uGlow: { value: 1 } };
    add(
      new THREE.Mesh(
        new THREE.PlaneGeometry(3.6, 0.9),
        new THREE.ShaderMaterial({
          uniforms: logoUniforms,
          vertexShader: LOGO_VERTEX,
          fragmentShader: LOGO_FRAGMENT,
          transparent: true,
          depthWrite: false,
        }),
      ),
    ).position.copy(logoCentre);
    etchLight = add(new THREE.PointLight(0xffc080, 0, 3, 2));
    const glowCanvas = document.createElement('canvas');
    glowCanvas.width = glowCanvas.height = 64;
    const context = glowCanvas.getContext('2d')!;
    const gradient = context.createRadialGradient(32, 32, 0, 32, 32, 32);
    gradient.addColorStop(0, 'rgba(255,250,235,1)');
    gradient.addColorStop(0.3, 'rgba(255,160,60,0.8)');
    gradient.addColorStop(1, 'rgba(255,100,20,0)');
    context.fillStyle = gradient;
    context.fillRect(0, 0, 64, 64);
    etchSprite = add(
      new THREE.Sprite(
        new THREE.SpriteMaterial({
          map: track(new THREE.CanvasTexture(glowCanvas)),
          blending: THREE.AdditiveBlending,
          depthWrite: false,
          transparent: true,
        }),
      ),
    );
    etchSprite.scale.set(0.35, 0.35, 1);
    etchSprite.visible = false;
  }

  const sparks = new Sparks(random);
  add(sparks.points);
  const dialPoint = new THREE.Vector3(0, DIAL_Y, DOOR_FACE_Z + 0.15);

  const applyLayout = (layout: Layout) => {
    for (const [index, holder] of holders.entries()) {
      const [px, py] = layout.plates[holder.name];
      holder.plate.position.set(px, py, WALL_Z + 0.01);
      holder.path = layout.paths[holder.name];
      for (const mesh of [holder.groove, holder.lip]) {
        if (!mesh) continue;
        scene.remove(mesh);
        mesh.geometry.dispose();
      }
      const start = holder.path.findIndex(
        ([x, y]) => Math.abs(x - px) > 0.75 || Math.abs(y - py) > 0.65,
      );
      const end = holder.path.findIndex(([x, y]) => Math.hypot(x, y - DIAL_Y) < 0.4);
      const last = holder.path.length - 1;
      holder.grooveUniforms.uStart.value = Math.max(0, start) / last;
      holder.grooveUniforms.uEnd.value = (end < 0 ? last : end) / last;
      let length = 0;
      for (let i = 1; i <= last; i++)
        length += Math.hypot(
          holder.path[i]![0] - holder.path[i - 1]![0],
          holder.path[i]![1] - holder.path[i - 1]![1],
        );
      holder.grooveUniforms.uLength.value = length;
      holder.lip = add(new THREE.Mesh(stripGeometry(holder.path, 0.13, 0.004), lipMaterial));
      holder.groove = add(
        new THREE.Mesh(stripGeometry(holder.path, 0.075, 0.008), grooveMaterials[index]),
      );
    }
    const [wx, wy] = layout.plates.WAIT;
    waitPlate.position.set(wx, wy, WALL_Z + 0.01);
  };

  const setCamera = (layout: Layout) => {
    camera.userData.distance = layout.distance;
  };

  const placePiece = (holder: Holder, along: number, lift: number) => {
    const path = holder.path;
    const at = along * (path.length - 1);
    const i = Math.min(path.length - 2, Math.floor(at));
    const f = at - i;
    const [x, y] = [
      path[i]![0] + (path[i + 1]![0] - path[i]![0]) * f,
      path[i]![1] + (path[i + 1]![1] - path[i]![1]) * f,
    ];
    const base = along === 0 ? WALL_Z + 0.01 + 0.112 : surfaceDepth([x, y]);
    holder.piece.position.set(x, y, base + lift);
    const turn = clamp01((along - 0.55) / 0.45);
    holder.piece.rotation.z = UPRIGHT + (socketAngle(holder.name) - UPRIGHT) * turn;
    holder.light.position.set(x, y, base + lift + 0.4);
  };

  const enterPhase = (phase: Phase) => {
    if (phase === 'fuse' && sparks.points.visible) sparks.burst(dialPoint, 40);
  };

  const update = (
    cycle: CycleState,
    progress: number,
    time: number,
    seconds: number,
    sparksOn: boolean,
  ) => {
    const { phase } = cycle;
    for (const holder of holders) {
      const chosen = cycle.pieces.includes(holder.name) && phase !== 'idle';
      let along = 0;
      let lift = 0.02;
      let headOn = 0;
      if (chosen) {
        if (phase === 'heat') lift = 0.02 + 0.2 * progress;
        else if (phase === 'travel') [along, lift, headOn] = [smooth(progress), 0.22, 1];
        else if (phase === 'dock') [along, lift] = [1, 0.22 - 0.19 * progress];
        else if (TRAVELLED.includes(phase)) [along, lift] = [1, 0.03];
        else if (phase === 'ret')
          [along, lift] = [1 - smooth(progress), 0.03 + 0.22 * Math.sin(Math.PI * progress)];
      }
      placePiece(holder, along, lift);
      holder.heat = ease(
        holder.heat,
        chosen && HOT.includes(phase) ? 1 : 0,
        phase === 'fuse' ? 10 : 3.2,
        seconds,
      );
      holder.pieceMaterial.emissive.copy(ORANGE).multiplyScalar(holder.heat * 1.4);
      holder.light.intensity = holder.heat * 2.5;
      const uniforms = holder.grooveUniforms;
      uniforms.uGlow.value = ease(
        uniforms.uGlow.value as number,
        chosen && phase === 'travel' ? 1 : 0,
        5,
        seconds,
      );
      uniforms.uHeadOn.value = headOn;
      if (headOn) uniforms.uHead.value = along;
      holder.socketHeat = ease(
        holder.socketHeat,
        chosen && SOCKETS_LIT.includes(phase) ? 1 : 0,
        8,
        seconds,
      );
      const pulse = chosen && phase === 'deny' ? Math.sin(progress * Math.PI * 2) ** 2 : 0;
      holder.socketRed = ease(holder.socketRed, pulse, 14, seconds);
      holder.socket.emissive
        .copy(ORANGE)
        .multiplyScalar(holder.socketHeat * 2)
        .add(RED.clone().multiplyScalar(holder.socketRed * 2.5));
      holder.label.glow = ease(holder.label.glow, chosen ? 1 : 0, 2.5, seconds);
      holder.label.material.emissiveIntensity = holder.label.glow * 1.5;
    }
    const socketsHot = Math.max(...holders.map((holder) => holder.socketHeat + holder.socketRed));
    dialLight.intensity = socketsHot * 2;
    dialLight.color.copy(
      holders.some((holder) => holder.socketRed > holder.socketHeat) ? RED : ORANGE,
    );

    dialProgress = phase === 'wait' ? progress : ease(dialProgress, 0, 2.5, seconds);
    ringUniforms.uProgress.value = dialProgress;
    hand.rotation.z = -dialProgress * Math.PI * 2;
    waitLabel.glow = ease(waitLabel.glow, phase === 'wait' ? 1 : 0, 2.5, seconds);
    waitLabel.material.emissiveIntensity = waitLabel.glow * 1.5;

    const out = (n: number) => clamp01((progress - (0.6 * n) / 15) / 0.4);
    if (phase === 'unbolt') placeBolts(out);
    else if (phase === 'open') placeBolts(() => 1);
    else if (phase === 'rebolt') placeBolts((n) => 1 - out(n));
    else placeBolts(() => 0);

    const seamTarget = phase === 'open' ? 1 : phase === 'unbolt' ? 0.35 * progress : 0;
    seam = ease(seam, seamTarget, phase === 'open' ? 2.2 : 3, seconds);
    for (const material of seamMaterials)
      material.color.copy(ORANGE).multiplyScalar(seam * (material.userData.strength as number) * 2);
    seamLight.intensity = seam * 6;
    doorGlow = ease(doorGlow, phase === 'open' ? 1 : 0, 2.5, seconds);
    for (const label of doorLabels) label.material.emissiveIntensity = doorGlow * 1.6;

    if (phase === 'fuse' && sparksOn && random() < 0.25) sparks.burst(dialPoint, 3);

    if (logoUniforms && logoCanvas && etchLight && etchSprite) {
      const reveal = time < 1 ? -1 : 22 + ((time - 1) / 5) * 980;
      const etching = time >= 1 && reveal <= 1024 + 190;
      logoUniforms.uReveal.value = etching ? reveal : time < 1 ? -1 : 4096;
      logoUniforms.uGlow.value = etching
        ? 1
        : 0.92 + 0.05 * Math.sin(1.3 * time) + 0.03 * Math.sin(3.7 * time + 1);
      const writing = etching && reveal <= 1002;
      etchSprite.visible = writing;
      etchLight.intensity = writing ? 4 : 0;
      if (writing) {
        const x = logoCentre.x + (reveal / 1024 - 0.5) * 3.6;
        const y = logoCentre.y + 0.05 + 0.06 * Math.sin(time * 47) * Math.sin(time * 13);
        etchSprite.position.set(x, y, logoCentre.z + 0.03);
        etchLight.position.set(x, y, logoCentre.z + 0.35);
        if (sparksOn && random() < 0.5) sparks.burst(etchSprite.position, 2);
      }
    }
    if (sparksOn) sparks.update(seconds);

    const distance = (camera.userData.distance as number | undefined) ?? 16;
    camera.position.set(
      0.08 * Math.sin(0.08 * time),
      C + 0.03 * Math.sin(0.13 * time + 1),
      DOOR_FACE_Z + distance,
    );
    camera.lookAt(0.03 * Math.sin(0.06 * time), C, DOOR_FACE_Z);
  };

  return {
    scene,
    camera,
    applyLayout,
    setCamera,
    enterPhase,
    update,
    hideSparks: () => sparks.hide(),
    redrawLabels() {
      for (const label of labels) {
        drawLabel(label.text, label.maps);
        for (const texture of label.textures) texture.needsUpdate = true;
      }
    },
    reupload() {
      for (const texture of textures) texture.needsUpdate = true;
    },
    setGround(colour: string) {
      const next = new THREE.Color(colour);
      (scene.background as THREE.Color).copy(next);
      scene.fog?.color.copy(next);
      hemisphere.groundColor.copy(next);
    },
    dispose() {
      const materials = new Set<THREE.Material>();
      const geometries = new Set<THREE.BufferGeometry>();
      scene.traverse((object) => {
        const mesh = object as THREE.Mesh;
        if (mesh.geometry) geometries.add(mesh.geometry);
        const material = mesh.material;
        if (material)
          for (const one of Array.isArray(material) ? material : [material]) materials.add(one);
      });
      for (const geometry of geometries) geometry.dispose();
      for (const material of materials) material.dispose();
      for (const texture of textures) texture.dispose();
    },
  };
}

/** A flat strip of `width` along `path`, lifted `rise` above the surface under each point. */
function stripGeometry(path: Point[], width: number, rise: number): THREE.BufferGeometry {
  const positions: number[] = [];
  const along: number[] = [];
  const indices: number[] = [];
  const last = path.length - 1;
  for (let i = 0; i <= last; i++) {
    const [a, b] = [path[Math.max(0, i - 1)]!, path[Math.min(last, i + 1)]!];
    const [dx, dy] = [b[0] - a[0], b[1] - a[1]];
    const length = Math.hypot(dx, dy) || 1;
    const [nx, ny] = [(-dy / length) * (width / 2), (dx / length) * (width / 2)];
    const z = surfaceDepth(path[i]!) + rise;
    positions.push(path[i]![0] + nx, path[i]![1] + ny, z, path[i]![0] - nx, path[i]![1] - ny, z);
    along.push(i / last, i / last);
    if (i < last) indices.push(i * 2, i * 2 + 1, i * 2 + 2, i * 2 + 1, i * 2 + 3, i * 2 + 2);
  }
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.Float32BufferAttribute(positions, 3));
  geometry.setAttribute('along', new THREE.Float32BufferAttribute(along, 1));
  geometry.setIndex(indices);
  return geometry;
}
