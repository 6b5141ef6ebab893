import { describe, expect, it } from "vitest";
import { TransferETA } from "./transferEta";

const total = 1_000_000;

// Feeds [bytes, time] pairs and gives every answer.
function feed(eta: TransferETA, samples: Array<[number, number]>, size = total): Array<number | null> {
  return samples.map(([bytes, time]) => eta.update(bytes, size, time));
}

describe("TransferETA", () => {
  it("needs four samples over two seconds before it answers", () => {
    const eta = new TransferETA();
    // 10 000 bytes a second: 1 000 000 - 30 000 bytes left at the fourth sample.
    expect(feed(eta, [[0, 0], [10_000, 1], [20_000, 2]])).toEqual([null, null, null]);
    expect(eta.update(30_000, total, 3)).toBe(100); // 97 s, in steps of 5
  });

  it("reports 7.2 s as 10", () => {
    const eta = new TransferETA();
    // 10 000 bytes a second; 72 000 bytes are left at the fourth sample.
    expect(feed(eta, [[0, 0], [10_000, 1], [20_000, 2], [30_000, 3]], 102_000)).toEqual([null, null, null, 10]);
  });

  it("repeats its last answer for a call less than 0.5 s after the last sample, adding none", () => {
    const eta = new TransferETA();
    feed(eta, [[0, 0], [10_000, 1], [20_000, 2], [30_000, 3]]);
    expect(eta.update(35_000, total, 3.4)).toBe(100);
    // Had the close call been kept, the rate and the answer at 4 s would differ.
    const reference = new TransferETA();
    feed(reference, [[0, 0], [10_000, 1], [20_000, 2], [30_000, 3]]);
    expect(eta.update(40_000, total, 4)).toBe(reference.update(40_000, total, 4));
  });

  it("answers nothing for a close call before it has an estimate", () => {
    const eta = new TransferETA();
    expect(feed(eta, [[0, 0], [100, 0.2]])).toEqual([null, null]);
  });

  it("moves the estimate by at most 5 s per update", () => {
    const eta = new TransferETA();
    feed(eta, [[0, 0], [10_000, 1], [20_000, 2]]);
    expect(eta.update(30_000, total, 3)).toBe(100); // 97
    // The rate doubles: the raw remaining time falls to about 50 s, the estimate to 92.
    expect(eta.update(70_000, total, 4)).toBe(95);
  });

  it.each<[string, Array<[number, number]>, number]>([
    ["more than an hour left", [[0, 0], [100, 1], [200, 2], [300, 3]], total],
    ["a stall over the last four samples", [[0, 0], [30_000, 1], [30_000, 2], [30_000, 3], [30_000, 4]], total],
  ])("gives null for %s", (_case, samples, size) => {
    const eta = new TransferETA();
    const answers = feed(eta, samples, size);
    expect(answers[answers.length - 1]).toBeNull();
  });

  it("forgets the estimate after a stall, so the next answer starts afresh", () => {
    const eta = new TransferETA();
    feed(eta, [[0, 0], [10_000, 1], [20_000, 2], [30_000, 3]]); // 97 s
    expect(feed(eta, [[30_000, 4], [30_000, 5], [30_000, 6]])).toEqual([105, 110, null]);
    // 12 857 bytes a second over all eight samples: 70.8 s. A kept estimate would have moved
    // from 107 by at most 5.
    expect(eta.update(90_000, total, 7)).toBe(75);
  });

  it("starts over when the bytes or the time go back", () => {
    const eta = new TransferETA();
    feed(eta, [[0, 0], [10_000, 1], [20_000, 2], [30_000, 3]]);
    expect(eta.update(5_000, total, 4)).toBeNull();
    expect(feed(eta, [[15_000, 5], [25_000, 6]])).toEqual([null, null]);
    expect(eta.update(35_000, total, 7)).toBe(100); // (1 000 000 - 35 000) / 10 000 = 96.5
  });

  it.each<[string, number, number, number]>([
    ["a time that is not a number", 10, total, Number.NaN],
    ["negative bytes", -1, total, 1],
    ["a total not above the bytes", total, total, 1],
  ])("ignores %s", (_case, bytes, size, time) => {
    const eta = new TransferETA();
    feed(eta, [[0, 0], [10_000, 1], [20_000, 2]]);
    expect(eta.update(bytes, size, time)).toBeNull();
    // Nothing was recorded: the fourth real sample still gives the first answer.
    expect(eta.update(30_000, total, 3)).toBe(100);
  });

  it("keeps at most twelve samples, so the rate follows the recent past", () => {
    const eta = new TransferETA();
    // 100 bytes a second for 20 s: hours left, so no estimate is kept.
    const slow: Array<[number, number]> = Array.from({ length: 20 }, (_, i) => [i * 100, i]);
    expect(feed(eta, slow).every((answer) => answer === null)).toBe(true);
    // Then 50 000 bytes in one second. The twelve samples from 9 s on give 4 636 bytes a
    // second and 204.5 s; all samples from 0 s would give 2 595 bytes a second and 365 s.
    expect(eta.update(51_900, total, 20)).toBe(205);
  });
});
