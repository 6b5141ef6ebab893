// The card's images, loaded once when the module loads: one glow per theme and the brand
// glyph, which is drawn as a silhouette tinted per colour. Drawing skips an image that has
// not loaded.
import { MOMENT_THEMES } from "../momentProjection";

const GLYPH_SOURCE = "/assets/qorvex-glyph.png";

type ArtworkImage = HTMLImageElement | ImageBitmap;

interface LoadedImage {
  image: ArtworkImage | null;
  ready: Promise<void>;
  loaded: boolean;
}

function load(source: string): LoadedImage {
  if (typeof Image === "undefined") return { image: null, ready: Promise.resolve(), loaded: false };
  const image = new Image();
  const entry: LoadedImage = { image, ready: Promise.resolve(), loaded: false };
  entry.ready = new Promise<void>((resolve) => {
    image.onload = () => {
      entry.loaded = true;
      resolve();
    };
    // A missing image leaves its part of the card out; nothing waits for it for ever.
    image.onerror = () => resolve();
  });
  image.src = source;
  return entry;
}

const glows = MOMENT_THEMES.map((theme) => load(`/assets/glow-${theme.name.toLowerCase()}.png`));
const glyph = load(GLYPH_SOURCE);
const tinted = new Map<string, HTMLCanvasElement | OffscreenCanvas>();

export const artworkImagesReady: Promise<void> = Promise.all([...glows, glyph].map((entry) => entry.ready)).then(() => undefined);

// A canvas of the page, or an offscreen one in a worker.
export function newCanvas(width: number, height: number): HTMLCanvasElement | OffscreenCanvas {
  if (typeof document === "undefined") return new OffscreenCanvas(width, height);
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

// The loaded images as bitmaps, which a worker can be handed (it cannot load them itself).
export interface ArtworkBitmaps {
  glows: Array<ImageBitmap | null>;
  glyph: ImageBitmap | null;
}

let bitmaps: Promise<ArtworkBitmaps> | null = null;

export function artworkBitmaps(): Promise<ArtworkBitmaps> {
  const bitmap = (entry: LoadedImage) =>
    entry.loaded && entry.image ? createImageBitmap(entry.image).catch(() => null) : Promise.resolve(null);
  bitmaps ??= artworkImagesReady.then(async () => ({ glows: await Promise.all(glows.map(bitmap)), glyph: await bitmap(glyph) }));
  return bitmaps;
}

// In the worker: draws with the page's images from now on.
export function adoptArtworkBitmaps(given: ArtworkBitmaps): void {
  const adopt = (entry: LoadedImage | undefined, image: ImageBitmap | null | undefined) => {
    if (!entry || !image || entry.loaded) return;
    entry.image = image;
    entry.loaded = true;
  };
  given.glows.forEach((image, index) => adopt(glows[index], image));
  adopt(glyph, given.glyph);
}

export function glowImage(themeId: number): ArtworkImage | null {
  const entry = glows[themeId];
  return entry?.loaded ? entry.image : null;
}

// The glyph filled with one colour through its alpha; made once per colour.
export function tintedGlyph(colour: string): HTMLCanvasElement | OffscreenCanvas | null {
  const image = glyph.image;
  if (!glyph.loaded || !image) return null;
  const cached = tinted.get(colour);
  if (cached) return cached;
  const canvas = "naturalWidth" in image ? newCanvas(image.naturalWidth, image.naturalHeight) : newCanvas(image.width, image.height);
  const context = canvas.getContext("2d") as CanvasRenderingContext2D | null;
  if (!context) return null;
  context.drawImage(image, 0, 0);
  context.globalCompositeOperation = "source-in";
  context.fillStyle = colour;
  context.fillRect(0, 0, canvas.width, canvas.height);
  tinted.set(colour, canvas);
  return canvas;
}
