// Screenshots for support tickets: any picture the web view can decode becomes a JPEG of at
// most 2 MiB and 2048 pixels on its longer side, drawn on white (transparent parts would
// otherwise turn black).
import { bytesToBase64 } from "../shared/base64";

export const IMAGE_FILE_LIMIT = 20_971_520;
export const IMAGE_PIXEL_LIMIT = 25_000_000;
export const JPEG_LIMIT = 2_097_152;
export const LONGEST_SIDE = 2048;
export const JPEG_QUALITY = 0.82;

export class SupportImageError extends Error {
  override readonly name = "SupportImageError";
}

export interface DecodedImage {
  width: number;
  height: number;
  source: CanvasImageSource;
  close(): void;
}

// The web view's decoder and encoder; tests hand in their own.
export interface ImageCodec {
  decode(image: Blob): Promise<DecodedImage>;
  // Draws the image scaled to the size on white and encodes it as JPEG.
  encodeJpeg(image: DecodedImage, width: number, height: number, quality: number): Promise<Blob | null>;
}

export function scaledSize(width: number, height: number): { width: number; height: number } {
  const factor = Math.min(1, LONGEST_SIDE / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * factor)), height: Math.max(1, Math.round(height * factor)) };
}

export const browserCodec: ImageCodec = {
  async decode(image) {
    const bitmap = await createImageBitmap(image);
    return { width: bitmap.width, height: bitmap.height, source: bitmap, close: () => bitmap.close() };
  },
  encodeJpeg(image, width, height, quality) {
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext("2d");
    if (!context) return Promise.resolve(null);
    context.fillStyle = "#FFFFFF";
    context.fillRect(0, 0, width, height);
    context.drawImage(image.source, 0, 0, width, height);
    return new Promise((resolve) => canvas.toBlob(resolve, "image/jpeg", quality));
  },
};

function blobBytes(blob: Blob): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
    reader.onerror = () => reject(reader.error ?? new Error("unreadable image"));
    reader.readAsArrayBuffer(blob);
  });
}

// The JPEG as standard base64, or a SupportImageError.
export async function prepareSupportImage(image: Blob, codec: ImageCodec = browserCodec): Promise<string> {
  if (image.size > IMAGE_FILE_LIMIT) throw new SupportImageError("image file too large");
  let decoded: DecodedImage;
  try {
    decoded = await codec.decode(image);
  } catch {
    throw new SupportImageError("not an image");
  }
  try {
    if (decoded.width * decoded.height > IMAGE_PIXEL_LIMIT) throw new SupportImageError("too many pixels");
    const { width, height } = scaledSize(decoded.width, decoded.height);
    const jpeg = await codec.encodeJpeg(decoded, width, height, JPEG_QUALITY);
    if (!jpeg || jpeg.size > JPEG_LIMIT) throw new SupportImageError("no JPEG within the limit");
    return bytesToBase64(await blobBytes(jpeg));
  } finally {
    decoded.close();
  }
}
