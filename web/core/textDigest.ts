// The SHA-256 of a text's UTF-8 bytes, in hex, as the program computes it for a stored
// document. The engine's own UTF-8 encoder is slow on texts of megabytes, so the bytes are
// made here, a slice at a time with a pause between slices: a long text never holds the page.
import { nextTask } from "./nextTask";

export async function textDigest(text: string, slice = 262144): Promise<string | null> {
  const subtle = globalThis.crypto?.subtle;
  if (subtle === undefined) return null;
  const out = new Uint8Array(text.length * 3);
  let n = 0;
  let i = 0;
  while (i < text.length) {
    for (const end = Math.min(text.length, i + slice); i < end; i += 1) {
      const unit = text.charCodeAt(i);
      if (unit < 0x80) {
        out[n++] = unit;
      } else if (unit < 0x800) {
        out[n++] = 0xc0 | (unit >> 6);
        out[n++] = 0x80 | (unit & 0x3f);
      } else {
        const low = unit >= 0xd800 && unit <= 0xdbff ? text.charCodeAt(i + 1) : NaN;
        if (low >= 0xdc00 && low <= 0xdfff) {
          const point = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
          out[n++] = 0xf0 | (point >> 18);
          out[n++] = 0x80 | ((point >> 12) & 0x3f);
          out[n++] = 0x80 | ((point >> 6) & 0x3f);
          out[n++] = 0x80 | (point & 0x3f);
          i += 1;
        } else {
          // A lone half of a pair is written as U+FFFD, as every UTF-8 encoder does.
          const point = unit >= 0xd800 && unit <= 0xdfff ? 0xfffd : unit;
          out[n++] = 0xe0 | (point >> 12);
          out[n++] = 0x80 | ((point >> 6) & 0x3f);
          out[n++] = 0x80 | (point & 0x3f);
        }
      }
    }
    if (i < text.length) await nextTask();
  }
  try {
    const digest = new Uint8Array(await subtle.digest("SHA-256", out.subarray(0, n)));
    return Array.from(digest, (byte) => byte.toString(16).padStart(2, "0")).join("");
  } catch {
    return null;
  }
}
