import { describe, expect, it } from "vitest";
import { chimeSamples, wavFile } from "./focusChime";

describe("completion chime", () => {
  it("is one second of 16-bit mono PCM behind a standard WAV header", () => {
    const samples = chimeSamples();
    const bytes = new DataView(wavFile(samples));
    const text = (offset: number, length: number) =>
      String.fromCharCode(...Array.from({ length }, (_, i) => bytes.getUint8(offset + i)));
    expect(samples).toHaveLength(44100);
    expect(bytes.byteLength).toBe(44 + 88200);
    expect([text(0, 4), text(8, 8), text(36, 4)]).toEqual(["RIFF", "WAVEfmt ", "data"]);
    expect([bytes.getUint32(4, true), bytes.getUint32(16, true), bytes.getUint16(20, true), bytes.getUint16(22, true)]).toEqual([
      36 + 88200, 16, 1, 1,
    ]);
    expect([bytes.getUint32(24, true), bytes.getUint32(28, true), bytes.getUint16(32, true), bytes.getUint16(34, true)]).toEqual([
      44100, 88200, 2, 16,
    ]);
    expect(bytes.getUint32(40, true)).toBe(88200);
    expect(bytes.getInt16(44 + 2 * 1000, true)).toBe(samples[1000]);
  });

  it("starts silent, stays within range and fades out by the end of the second", () => {
    const samples = chimeSamples();
    expect(samples[0]).toBe(0);
    expect(samples[44099]).toBe(0);
    expect(Math.max(...samples.map(Math.abs))).toBeGreaterThan(1000);
  });
});
