// The device's face, drawn here rather than shipped as pictures: two upright white bars with
// round ends as eyes and a small smile, on black, 320 x 172 like the device's idle screen.

export const FACE_WIDTH = 320;
export const FACE_HEIGHT = 172;

const eyeTop = 32;
const eyeHeight = 108;
const eyeWidth = 55;
const sliver = 11;

// The face with its eyes closed by `closure` (0 open, 1 down to a sliver); the smile dips
// with them.
export function faceSvg(closure = 0, background = "#000"): string {
  const shut = Math.min(1, Math.max(0, closure));
  const height = eyeHeight - shut * (eyeHeight - sliver);
  const top = eyeTop + eyeHeight - height;
  const dip = shut * 11;
  const eye = (x: number) =>
    `<rect x="${x}" y="${top.toFixed(1)}" width="${eyeWidth}" height="${height.toFixed(1)}" rx="${Math.min(eyeWidth, height) / 2}" fill="#fff"/>`;
  const smile = `<path d="M145 ${(133 + dip).toFixed(1)} Q161.5 ${(143 + dip).toFixed(1)} 178 ${(133 + dip).toFixed(1)}" stroke="#fff" stroke-width="5" stroke-linecap="round" fill="none"/>`;
  const ground = background === "none" ? "" : `<rect width="${FACE_WIDTH}" height="${FACE_HEIGHT}" fill="${background}"/>`;
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${FACE_WIDTH}" height="${FACE_HEIGHT}" viewBox="0 0 ${FACE_WIDTH} ${FACE_HEIGHT}">${ground}${eye(60)}${eye(206)}${smile}</svg>`;
}

export function faceDataUrl(closure = 0, background = "#000"): string {
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(faceSvg(closure, background))}`;
}
