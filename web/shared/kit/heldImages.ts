// Images shown only by a view that comes and goes, such as a dialog's header, kept loaded for
// the page's life. Once no element shows an image, the engine may drop its decoded pixels, and
// the next showing decodes it afresh as a new picture; the engine's cache keeps each such
// decode until memory runs short, so a dialog opened a hundred times would leave a hundred of
// them. An image held here is decoded once and every showing draws that one decode.
const held = new Map<string, HTMLImageElement>();

// Starts loading `source` and holds it; returns `source`, for the element that shows it.
export function holdImage(source: string): string {
  if (typeof Image !== "undefined" && !held.has(source)) {
    const image = new Image();
    image.src = source;
    held.set(source, image);
  }
  return source;
}

export function isImageHeld(source: string): boolean {
  return held.has(source);
}
