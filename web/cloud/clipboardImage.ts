// The picture on the clipboard as a PNG, for pasting a screenshot into a support ticket.
// Any failure means there is none.
import { call, isDesktop } from "../core/bridge";
import { base64ToBytes } from "../shared/base64";

function record(value: unknown): Record<string, unknown> {
  return typeof value === "object" && value !== null ? (value as Record<string, unknown>) : {};
}

function pngOfPixels(width: number, height: number, rgba: Uint8Array): Promise<Blob | null> {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d");
  if (!context) return Promise.resolve(null);
  context.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
  return new Promise((resolve) => canvas.toBlob(resolve, "image/png"));
}

async function programClipboardImage(): Promise<Blob | null> {
  const { rid } = record(await call("clipboard:read_image"));
  if (typeof rid !== "number") return null;
  try {
    const { width, height } = record(await call("image:size", { rid }));
    const pixels = await call("image:rgba", { rid });
    if (typeof width !== "number" || typeof height !== "number" || typeof pixels !== "string") return null;
    const rgba = base64ToBytes(pixels);
    if (!rgba || width <= 0 || height <= 0 || rgba.length !== width * height * 4) return null;
    return await pngOfPixels(width, height, rgba);
  } finally {
    call("resources:close", { rid }).catch(() => undefined);
  }
}

async function pageClipboardImage(): Promise<Blob | null> {
  for (const item of await navigator.clipboard.read()) {
    const type = item.types.find((name) => name.startsWith("image/"));
    if (type) return item.getType(type);
  }
  return null;
}

export async function readClipboardImage(): Promise<Blob | null> {
  try {
    return await (isDesktop ? programClipboardImage() : pageClipboardImage());
  } catch {
    return null;
  }
}
