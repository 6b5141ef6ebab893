// The card's images, loaded once when the module loads: one glow per theme and the brand
// glyph, which is drawn as a silhouette tinted per colour. Drawing skips an image that has
// not loaded.
import { MOMENT_THEMES } from "../momentProjection";

const GLYPH_SOURCE = "/assets/qorvex-glyph.png";

interface LoadedImage {
  image: HTMLImageElement | null;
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
const tinted = new Map<string, HTMLCanvasElement>();

export const artworkImagesReady: Promise<void> = Promise.all([...glows, glyph].map((entry) => entry.ready)).then(() => undefined);

export function glowImage(themeId: number): HTMLImageElement | null {
  const entry = glows[themeId];
  return entry?.loaded ? entry.image : null;
}

// The glyph filled with one colour through its alpha; made once per colour.
export function tintedGlyph(colour: string): HTMLCanvasElement | null {
  if (!glyph.loaded || !glyph.image) return null;
  const cached = tinted.get(colour);
  if (cached) return cached;
  const canvas = document.createElement("canvas");
  canvas.width = glyph.image.naturalWidth;
  canvas.height = glyph.image.naturalHeight;
  const context = canvas.getContext("2d");
  if (!context) return null;
  context.drawImage(glyph.image, 0, 0);
  context.globalCompositeOperation = "source-in";
  context.fillStyle = colour;
  context.fillRect(0, 0, canvas.width, canvas.height);
  tinted.set(colour, canvas);
  return canvas;
}
