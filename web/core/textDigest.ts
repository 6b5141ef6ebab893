// The SHA-256 of a text's UTF-8 bytes, in hex, as the program computes it for a stored
// document. The bytes are made and hashed a slice at a time, with a pause between slices, so
// a long text never holds the page; and only one slice's bytes are held at a time, and a
// text in pieces is never joined. The engine's digest wants all the bytes in one buffer: up
// to three bytes per character of a document of megabytes, left to the garbage collector
// afterwards with the joined text, which kept the idle page tens of megabytes larger after
// the first digests.
import { nextTask } from "./nextTask";
import { inSlices, isHighSurrogate, pieceString, type DocText } from "./pieceText";

const roundConstants = Int32Array.from([
  0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
  0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
  0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
  0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
  0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
  0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
  0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
  0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
]);

class Sha256 {
  private readonly state = Int32Array.from([
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
  ]);
  private readonly words = new Int32Array(64);
  // The bytes of a block not yet complete.
  private readonly block = new Uint8Array(64);
  private filled = 0;
  private length = 0;

  update(bytes: Uint8Array, count: number): void {
    this.length += count;
    let at = 0;
    if (this.filled > 0) {
      at = Math.min(64 - this.filled, count);
      this.block.set(bytes.subarray(0, at), this.filled);
      this.filled += at;
      if (this.filled < 64) return;
      this.compress(this.block, 0);
      this.filled = 0;
    }
    for (; at + 64 <= count; at += 64) this.compress(bytes, at);
    this.block.set(bytes.subarray(at, count));
    this.filled = count - at;
  }

  finish(): string {
    const bits = this.length * 8;
    const tail = new Uint8Array(this.filled < 56 ? 64 - this.filled : 128 - this.filled);
    tail[0] = 0x80;
    const end = tail.length;
    const high = Math.floor(bits / 0x100000000);
    for (let i = 0; i < 4; i += 1) {
      tail[end - 8 + i] = (high >>> (24 - 8 * i)) & 0xff;
      tail[end - 4 + i] = (bits >>> (24 - 8 * i)) & 0xff;
    }
    this.update(tail, tail.length);
    return Array.from(this.state, (word) => (word >>> 0).toString(16).padStart(8, "0")).join("");
  }

  private compress(bytes: Uint8Array, at: number): void {
    const w = this.words;
    for (let t = 0; t < 16; t += 1) {
      const j = at + t * 4;
      w[t] = (bytes[j] << 24) | (bytes[j + 1] << 16) | (bytes[j + 2] << 8) | bytes[j + 3];
    }
    for (let t = 16; t < 64; t += 1) {
      const x = w[t - 15];
      const y = w[t - 2];
      const s0 = ((x >>> 7) | (x << 25)) ^ ((x >>> 18) | (x << 14)) ^ (x >>> 3);
      const s1 = ((y >>> 17) | (y << 15)) ^ ((y >>> 19) | (y << 13)) ^ (y >>> 10);
      w[t] = (w[t - 16] + s0 + w[t - 7] + s1) | 0;
    }
    const h = this.state;
    let [a, b, c, d, e, f, g, k] = h;
    for (let t = 0; t < 64; t += 1) {
      const s1 = ((e >>> 6) | (e << 26)) ^ ((e >>> 11) | (e << 21)) ^ ((e >>> 25) | (e << 7));
      const t1 = (k + s1 + ((e & f) ^ (~e & g)) + roundConstants[t] + w[t]) | 0;
      const s0 = ((a >>> 2) | (a << 30)) ^ ((a >>> 13) | (a << 19)) ^ ((a >>> 22) | (a << 10));
      const t2 = (s0 + ((a & b) ^ (a & c) ^ (b & c))) | 0;
      k = g;
      g = f;
      f = e;
      e = (d + t1) | 0;
      d = c;
      c = b;
      b = a;
      a = (t1 + t2) | 0;
    }
    h[0] = (h[0] + a) | 0;
    h[1] = (h[1] + b) | 0;
    h[2] = (h[2] + c) | 0;
    h[3] = (h[3] + d) | 0;
    h[4] = (h[4] + e) | 0;
    h[5] = (h[5] + f) | 0;
    h[6] = (h[6] + g) | 0;
    h[7] = (h[7] + k) | 0;
  }
}

// Encodes texts as UTF-8 into a buffer of a slice's bytes and hashes each buffer full.
class Utf8Sha256 {
  private readonly hash = new Sha256();
  private readonly out: Uint8Array;
  private n = 0;

  // `units`: the most UTF-16 units one call of `add` is given.
  constructor(units: number) {
    // A unit is at most three bytes (a pair's two are four).
    this.out = new Uint8Array(Math.max(units, 1) * 3);
  }

  // No text may end between the two halves of a character.
  add(text: string): void {
    const out = this.out;
    if (this.n + text.length * 3 > out.length) this.flush();
    let n = this.n;
    for (let i = 0; i < text.length; i += 1) {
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
    this.n = n;
  }

  finish(): string {
    this.flush();
    return this.hash.finish();
  }

  private flush(): void {
    this.hash.update(this.out, this.n);
    this.n = 0;
  }
}

// A text held in pieces is hashed piece by piece, never joined.
export async function textDigest(text: DocText, slice = 262144): Promise<string> {
  if (typeof text !== "string") {
    let longest = 0;
    for (const piece of text.pieces) longest = Math.max(longest, piece.length);
    const hasher = new Utf8Sha256(Math.min(Math.max(slice, longest), text.length));
    for await (const run of inSlices(text.pieces, slice)) for (const piece of run) hasher.add(pieceString(piece));
    return hasher.finish();
  }
  // A slice may end on the first half of a pair, which then takes the second half with it.
  const hasher = new Utf8Sha256(Math.min(text.length, slice + 1));
  for (let at = 0; at < text.length; ) {
    let end = Math.min(text.length, at + slice);
    if (end < text.length && isHighSurrogate(text.charCodeAt(end - 1))) end += 1;
    hasher.add(text.slice(at, end));
    at = end;
    if (at < text.length) await nextTask();
  }
  return hasher.finish();
}
