// The remaining time of an image transfer, from the recent acknowledgement rate. The figure
// moves by at most 5 s per update and is shown in steps of 5 s, so it does not jitter; a
// stall or an absurd rate shows no estimate rather than a wrong one.

interface Sample {
  time: number;
  bytes: number;
}

const maxSamples = 12;
// Samples closer together than this add nothing but noise.
const minSpacingSeconds = 0.5;
const minSamples = 4;
const minSpanSeconds = 2;
const maxRemainingSeconds = 3600;
const stallSamples = 4;
const smoothing = 0.25;
const maxStepSeconds = 5;
const shownStepSeconds = 5;

function shown(estimate: number | null): number | null {
  return estimate === null ? null : Math.ceil(estimate / shownStepSeconds) * shownStepSeconds;
}

// One per transfer. `time` is in seconds on a monotonic clock.
export class TransferETA {
  private samples: Sample[] = [];
  private estimate: number | null = null;

  // Acknowledged `bytes` of `total` at `time`: the remaining seconds, or null.
  update(bytes: number, total: number, time: number): number | null {
    if (!Number.isFinite(time) || !(bytes >= 0) || !(total > bytes)) return null;

    let last: Sample | undefined = this.samples[this.samples.length - 1];
    if (last && (bytes < last.bytes || time < last.time)) {
      // The transfer started over, or the clock is not the one we had: begin anew.
      this.samples = [];
      this.estimate = null;
      last = undefined;
    }
    if (last && time - last.time < minSpacingSeconds) return shown(this.estimate);

    this.samples.push({ time, bytes });
    if (this.samples.length > maxSamples) this.samples.splice(0, this.samples.length - maxSamples);

    const first = this.samples[0];
    const newest = this.samples[this.samples.length - 1];
    if (this.samples.length < minSamples || newest.time - first.time < minSpanSeconds || newest.bytes <= first.bytes) {
      return null;
    }

    const rate = (newest.bytes - first.bytes) / (newest.time - first.time);
    const remaining = (total - bytes) / rate;
    if (!Number.isFinite(remaining) || remaining <= 0 || remaining > maxRemainingSeconds) {
      this.estimate = null;
      return null;
    }
    if (this.samples.slice(-stallSamples).every((sample) => sample.bytes === bytes)) {
      this.estimate = null;
      return null;
    }

    if (this.estimate === null) this.estimate = remaining;
    else {
      const step = (remaining - this.estimate) * smoothing;
      this.estimate += Math.min(maxStepSeconds, Math.max(-maxStepSeconds, step));
    }
    return shown(this.estimate);
  }
}
