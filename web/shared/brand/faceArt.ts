// The device's face, drawn here rather than shipped as pictures: two upright white bars with
// round ends as eyes and a small smile, on black, 320 x 172 like the device's idle screen.

export const FACE_WIDTH = 320;
export const FACE_HEIGHT = 172;

const eyeTop = 32;
const eyeHeight = 108;
const eyeWidth = 55;
const sliver = 11;
const eyeLefts = [60, 206];
const smileWidth = 5;

interface FaceShape {
  eyes: { x: number; y: number; width: number; height: number; radius: number }[];
  // A quadratic curve: from, control point, to.
  smile: [number, number, number, number, number, number];
}

// The face with its eyes closed by `closure` (0 open, 1 down to a sliver); the smile dips
// with them.
function faceShape(closure: number): FaceShape {
  const shut = Math.min(1, Math.max(0, closure));
  const height = eyeHeight - shut * (eyeHeight - sliver);
  const y = eyeTop + eyeHeight - height;
  const dip = shut * 11;
  return {
    eyes: eyeLefts.map((x) => ({ x, y, width: eyeWidth, height, radius: Math.min(eyeWidth, height) / 2 })),
    smile: [145, 133 + dip, 161.5, 143 + dip, 178, 133 + dip],
  };
}

export function faceSvg(closure = 0, background = "#000"): string {
  const { eyes, smile } = faceShape(closure);
  const eye = ({ x, y, width, height, radius }: FaceShape["eyes"][number]) =>
    `<rect x="${x}" y="${y.toFixed(1)}" width="${width}" height="${height.toFixed(1)}" rx="${radius}" fill="#fff"/>`;
  const [x0, y0, cx, cy, x1, y1] = smile;
  const mouth = `<path d="M${x0} ${y0.toFixed(1)} Q${cx} ${cy.toFixed(1)} ${x1} ${y1.toFixed(1)}" stroke="#fff" stroke-width="${smileWidth}" stroke-linecap="round" fill="none"/>`;
  const ground = background === "none" ? "" : `<rect width="${FACE_WIDTH}" height="${FACE_HEIGHT}" fill="${background}"/>`;
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${FACE_WIDTH}" height="${FACE_HEIGHT}" viewBox="0 0 ${FACE_WIDTH} ${FACE_HEIGHT}">${ground}${eyes.map(eye).join("")}${mouth}</svg>`;
}

export function faceDataUrl(closure = 0, background = "#000"): string {
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(faceSvg(closure, background))}`;
}

// Draws the face on black straight onto a canvas `scale` times its size. An animation draws
// this way rather than from pictures of the face: each picture of an SVG is a document of its
// own in the page's process, kept as long as the picture is.
export function drawFace(context: CanvasRenderingContext2D, closure: number, scale: number): void {
  const { eyes, smile } = faceShape(closure);
  context.setTransform(scale, 0, 0, scale, 0, 0);
  context.fillStyle = "#000";
  context.fillRect(0, 0, FACE_WIDTH, FACE_HEIGHT);
  context.fillStyle = "#fff";
  context.beginPath();
  for (const { x, y, width, height, radius } of eyes) context.roundRect(x, y, width, height, radius);
  context.fill();
  const [x0, y0, cx, cy, x1, y1] = smile;
  context.beginPath();
  context.moveTo(x0, y0);
  context.quadraticCurveTo(cx, cy, x1, y1);
  context.strokeStyle = "#fff";
  context.lineWidth = smileWidth;
  context.lineCap = "round";
  context.stroke();
  context.setTransform(1, 0, 0, 1, 0, 0);
}
