// The short rising chime that marks a completed focus period: synthesised once per process,
// wrapped as a WAV file and kept as an object URL.
const SAMPLE_RATE = 44100;
const NOTES: readonly { frequency: number; delay: number }[] = [
  { frequency: 523.25, delay: 0 },
  { frequency: 659.25, delay: 0.11 },
  { frequency: 783.99, delay: 0.22 },
];
const VOLUME = 0.35;

// One second of 16-bit mono samples.
export function chimeSamples(): Int16Array {
  const samples = new Int16Array(SAMPLE_RATE);
  for (let i = 0; i < samples.length; i += 1) {
    const u = i / SAMPLE_RATE;
    const fade = Math.min(1, Math.max(0, (1 - u) / 0.18));
    let sum = 0;
    for (const { frequency, delay } of NOTES) {
      const v = u - delay;
      if (v < 0) continue;
      const attack = Math.min(1, v / 0.018);
      const tone = Math.sin(2 * Math.PI * frequency * v) + 0.12 * Math.sin(4 * Math.PI * frequency * v);
      sum += tone * attack * Math.exp(-5 * v) * fade * 0.22;
    }
    samples[i] = Math.round(Math.min(1, Math.max(-1, sum)) * 32767);
  }
  return samples;
}

// The samples behind the standard 44-byte header of a PCM WAV file.
export function wavFile(samples: Int16Array): ArrayBuffer {
  const dataLength = samples.length * 2;
  const buffer = new ArrayBuffer(44 + dataLength);
  const view = new DataView(buffer);
  const text = (offset: number, value: string) => {
    for (let i = 0; i < value.length; i += 1) view.setUint8(offset + i, value.charCodeAt(i));
  };
  text(0, "RIFF");
  view.setUint32(4, 36 + dataLength, true);
  text(8, "WAVEfmt ");
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, 1, true);
  view.setUint32(24, SAMPLE_RATE, true);
  view.setUint32(28, SAMPLE_RATE * 2, true);
  view.setUint16(32, 2, true);
  view.setUint16(34, 16, true);
  text(36, "data");
  view.setUint32(40, dataLength, true);
  samples.forEach((sample, i) => view.setInt16(44 + i * 2, sample, true));
  return buffer;
}

let chimeUrl: string | null = null;
let player: HTMLAudioElement | null = null;

// Stops a chime that still plays and starts it again; every failure is ignored.
export function playCompletionChime(): void {
  try {
    chimeUrl ??= URL.createObjectURL(new Blob([wavFile(chimeSamples())], { type: "audio/wav" }));
    player?.pause();
    player = new Audio(chimeUrl);
    player.volume = VOLUME;
    void player.play().catch(() => undefined);
  } catch {
    // No audio in this window: the completion shows without its chime.
  }
}
