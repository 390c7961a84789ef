import type { Random } from './random';

export const LABEL_FONT = '"Barlow Condensed", "Arial Narrow", sans-serif';
export const LOGO_FONT = 'Georgia, "DejaVu Serif", serif';

function canvasOf(width: number, height: number): [HTMLCanvasElement, CanvasRenderingContext2D] {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  if (!context) throw new Error('no 2D canvas for the scene textures');
  return [canvas, context];
}

/** The brushed-steel colour and roughness maps, drawn once from the seeded generator. */
export function drawSteel(
  random: Random,
  size = 1024,
): { colour: HTMLCanvasElement; roughness: HTMLCanvasElement } {
  const [colour, c] = canvasOf(size, size);
  const [roughness, r] = canvasOf(size, size);
  c.fillStyle = '#33373b';
  c.fillRect(0, 0, size, size);
  r.fillStyle = '#7a7a7a';
  r.fillRect(0, 0, size, size);
  for (let i = 0; i < 900; i++) {
    const [x, y, radius, shade] = [random() * size, random() * size, 20 + random() * 90, random()];
    const light = shade > 0.5;
    c.fillStyle = light
      ? `rgba(255,255,255,${0.012 + shade * 0.02})`
      : `rgba(0,0,0,${0.02 + shade * 0.03})`;
    c.beginPath();
    c.arc(x, y, radius, 0, Math.PI * 2);
    c.fill();
    r.fillStyle = light ? 'rgba(0,0,0,0.03)' : 'rgba(255,255,255,0.03)';
    r.beginPath();
    r.arc(x, y, radius, 0, Math.PI * 2);
    r.fill();
  }
  for (let i = 0; i < 22; i++) {
    const [x, y, radius] = [random() * size, random() * size, 8 + random() * 40];
    c.fillStyle = `rgba(${110 + random() * 40},${55 + random() * 20},25,${0.08 + random() * 0.12})`;
    c.beginPath();
    c.ellipse(x, y, radius, radius * (0.5 + random()), random() * Math.PI, 0, Math.PI * 2);
    c.fill();
    r.fillStyle = 'rgba(255,255,255,0.25)';
    r.beginPath();
    r.arc(x, y, radius, 0, Math.PI * 2);
    r.fill();
  }
  for (let i = 0; i < 9000; i++) {
    const [x, y, length, shade] = [random() * size, random() * size, 10 + random() * 60, random()];
    c.fillStyle = shade > 0.5 ? 'rgba(255,255,255,0.05)' : 'rgba(0,0,0,0.06)';
    c.fillRect(x, y, length, 1);
    r.fillStyle = shade > 0.5 ? 'rgba(0,0,0,0.05)' : 'rgba(255,255,255,0.05)';
    r.fillRect(x, y, length, 1);
  }
  c.lineWidth = 1;
  for (let i = 0; i < 55; i++) {
    const [x, y, length, angle] = [
      random() * size,
      random() * size,
      20 + random() * 120,
      random() * Math.PI,
    ];
    c.strokeStyle = 'rgba(220,225,230,0.18)';
    c.beginPath();
    c.moveTo(x, y);
    c.lineTo(x + Math.cos(angle) * length, y + Math.sin(angle) * length);
    c.stroke();
  }
  return { colour, roughness };
}

export interface LabelMaps {
  alpha: HTMLCanvasElement;
  colour: HTMLCanvasElement;
  emissive: HTMLCanvasElement;
}

/** Fits `text` to 90 % of the width: from 76 px (70 for serif) down in 2 px steps, not below 20. */
function fitText(
  context: CanvasRenderingContext2D,
  text: string,
  serif: boolean,
  width: number,
): number {
  let size = serif ? 70 : 76;
  for (;;) {
    context.font = `600 ${size}px ${serif ? LOGO_FONT : LABEL_FONT}`;
    const spacing = serif ? 0 : size * 0.12;
    const measured = context.measureText(text).width + spacing * Math.max(0, [...text].length - 1);
    if (measured <= width * 0.9 || size <= 20) return size;
    size -= 2;
  }
}

function drawSpaced(
  context: CanvasRenderingContext2D,
  text: string,
  size: number,
  x: number,
  y: number,
) {
  const spacing = size * 0.12;
  const letters = [...text];
  const total =
    letters.reduce((sum, letter) => sum + context.measureText(letter).width, 0) +
    spacing * (letters.length - 1);
  let at = x - total / 2;
  context.textAlign = 'left';
  for (const letter of letters) {
    context.fillText(letter, at, y);
    at += context.measureText(letter).width + spacing;
  }
}

/** Draws a label's alpha, embossed colour and orange glow maps into `maps` (made when absent). */
export function drawLabel(text: string, maps?: LabelMaps, serif = false): LabelMaps {
  const [width, height] = [512, 128];
  const made = maps ?? {
    alpha: canvasOf(width, height)[0],
    colour: canvasOf(width, height)[0],
    emissive: canvasOf(width, height)[0],
  };
  const paint = (canvas: HTMLCanvasElement, background: string, layers: [string, number][]) => {
    const context = canvas.getContext('2d')!;
    context.fillStyle = background;
    context.fillRect(0, 0, width, height);
    const size = fitText(context, text, serif, width);
    context.textBaseline = 'middle';
    for (const [style, offset] of layers) {
      context.fillStyle = style;
      drawSpaced(context, text, size, width / 2 + offset, height / 2 + offset);
    }
  };
  paint(made.alpha, '#000', [['#fff', 0]]);
  paint(made.colour, '#6b7075', [
    ['#1b1d20', 2],
    ['#d8dbde', -1],
    ['#8a8f94', 0],
  ]);
  paint(made.emissive, '#000', [['#ff8a2a', 0]]);
  return made;
}

/** The etched name and tag on the logo plate, 1024 × 256. */
export function drawLogo(name: string, tag: string, canvas?: HTMLCanvasElement): HTMLCanvasElement {
  const [target, context] = canvas ? [canvas, canvas.getContext('2d')!] : canvasOf(1024, 256);
  context.clearRect(0, 0, 1024, 256);
  context.fillStyle = '#fff';
  context.textAlign = 'center';
  context.textBaseline = 'middle';
  context.font = `bold 118px ${LOGO_FONT}`;
  context.fillText(name, 512, 100, 980);
  context.font = `italic 44px ${LOGO_FONT}`;
  context.fillText(tag, 512, 206, 980);
  return target;
}

/** The waiting-period clock face: 48 ticks, every fourth longer. */
export function drawClock(): HTMLCanvasElement {
  const [canvas, context] = canvasOf(512, 512);
  context.fillStyle = '#202326';
  context.beginPath();
  context.arc(256, 256, 250, 0, Math.PI * 2);
  context.fill();
  context.strokeStyle = '#c9cdd1';
  for (let tick = 0; tick < 48; tick++) {
    const angle = (tick / 48) * Math.PI * 2;
    const long = tick % 4 === 0;
    context.lineWidth = long ? 6 : 3;
    const [inner, outer] = [long ? 190 : 210, 232];
    context.beginPath();
    context.moveTo(256 + Math.sin(angle) * inner, 256 - Math.cos(angle) * inner);
    context.lineTo(256 + Math.sin(angle) * outer, 256 - Math.cos(angle) * outer);
    context.stroke();
  }
  return canvas;
}
