import { describe, expect, it, vi } from "vitest";
import { prepareSupportImage, scaledSize, type ImageCodec } from "./supportImage";

function codec(width: number, height: number, jpegBytes = 1000) {
  const encoded: { width: number; height: number; quality: number }[] = [];
  const close = vi.fn();
  const fake: ImageCodec = {
    decode: async () => ({ width, height, source: {} as CanvasImageSource, close }),
    encodeJpeg: async (_image, w, h, quality) => {
      encoded.push({ width: w, height: h, quality });
      return new Blob([new Uint8Array(jpegBytes).fill(0xff)]);
    },
  };
  return { fake, encoded, close };
}

const file = (bytes = 10) => new Blob([new Uint8Array(bytes)]);

describe("support screenshots", () => {
  it.each([
    [5000, 4000, 2048, 1638],
    [4000, 5000, 1638, 2048],
    [1920, 1080, 1920, 1080],
    [10000, 1, 2048, 1],
  ])("draws %i x %i at %i x %i", (width, height, scaledWidth, scaledHeight) => {
    expect(scaledSize(width, height)).toEqual({ width: scaledWidth, height: scaledHeight });
  });

  it("encodes a scaled JPEG of quality 0.82 and gives its base64", async () => {
    const { fake, encoded, close } = codec(5000, 4000, 3);
    await expect(prepareSupportImage(file(), fake)).resolves.toBe("////");
    expect(encoded).toEqual([{ width: 2048, height: 1638, quality: 0.82 }]);
    expect(close).toHaveBeenCalled();
  });

  it.each([
    ["a file over 20 MiB", file(20_971_521), codec(10, 10)],
    ["more than 25 million pixels", file(), codec(6000, 5000)],
    ["a JPEG over 2 MiB", file(), codec(2048, 2048, 2_097_153)],
  ])("refuses %s", async (_name, image, { fake, close }) => {
    await expect(prepareSupportImage(image, fake)).rejects.toThrow();
    if (image.size <= 20_971_520) expect(close).toHaveBeenCalled();
  });

  it("refuses what does not decode", async () => {
    const fake: ImageCodec = { decode: () => Promise.reject(new Error("bad")), encodeJpeg: async () => null };
    await expect(prepareSupportImage(file(), fake)).rejects.toThrow("not an image");
  });
});
