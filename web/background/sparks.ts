import * as THREE from 'three';
import type { Random } from './random';

const COUNT = 260;
const QUEUE_LIMIT = 12;
const PARKED = -1000;

interface Burst {
  at: THREE.Vector3;
  count: number;
}

/** 260 orange point particles thrown in bursts and falling under gravity; parked ones are hidden. */
export class Sparks {
  readonly points: THREE.Points;
  private readonly positions: Float32Array;
  private readonly velocities = new Float32Array(COUNT * 3);
  private readonly life = new Float32Array(COUNT);
  private readonly queue: Burst[] = [];
  private next = 0;
  private readonly positionAttribute: THREE.BufferAttribute;

  constructor(private readonly random: Random) {
    this.positions = new Float32Array(COUNT * 3).fill(PARKED);
    const geometry = new THREE.BufferGeometry();
    this.positionAttribute = new THREE.BufferAttribute(this.positions, 3);
    geometry.setAttribute('position', this.positionAttribute);
    const material = new THREE.PointsMaterial({
      color: 0xffa040,
      size: 0.034,
      blending: THREE.AdditiveBlending,
      transparent: true,
      depthWrite: false,
    });
    this.points = new THREE.Points(geometry, material);
    this.points.frustumCulled = false;
  }

  burst(at: THREE.Vector3, count: number) {
    if (this.queue.length < QUEUE_LIMIT) this.queue.push({ at: at.clone(), count });
  }

  update(seconds: number) {
    for (const { at, count } of this.queue.splice(0)) {
      for (let n = 0; n < count; n++) {
        const i = this.next;
        this.next = (this.next + 1) % COUNT;
        this.life[i] = 0.18 + this.random() * 0.37;
        const angle = this.random() * Math.PI * 2;
        const speed = 0.6 + this.random() * 1.6;
        this.positions.set([at.x, at.y, at.z], i * 3);
        this.velocities.set(
          [Math.cos(angle) * speed, Math.abs(Math.sin(angle)) * speed + 0.6, this.random() * 0.8],
          i * 3,
        );
      }
    }
    for (let i = 0; i < COUNT; i++) {
      if (this.life[i]! <= 0) continue;
      this.life[i]! -= seconds;
      if (this.life[i]! <= 0) {
        this.positions.fill(PARKED, i * 3, i * 3 + 3);
        continue;
      }
      this.velocities[i * 3 + 1]! -= 8 * seconds;
      for (let axis = 0; axis < 3; axis++)
        this.positions[i * 3 + axis]! += this.velocities[i * 3 + axis]! * seconds;
    }
    this.positionAttribute.needsUpdate = true;
  }

  hide() {
    this.queue.length = 0;
    this.life.fill(0);
    this.positions.fill(PARKED);
    this.positionAttribute.needsUpdate = true;
    this.points.visible = false;
  }
}
