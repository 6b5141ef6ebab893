import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { afterTwoFrames } from "./frames";

let visibility: DocumentVisibilityState;

beforeEach(() => {
  vi.useFakeTimers();
  visibility = "visible";
  vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
  // Like a page of a window that is not shown: no frame ever comes.
  vi.stubGlobal("requestAnimationFrame", () => 0);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

async function settled(promise: Promise<void>, ms: number): Promise<boolean> {
  let done = false;
  void promise.then(() => (done = true));
  await vi.advanceTimersByTimeAsync(ms);
  return done;
}

describe("afterTwoFrames", () => {
  it("waits for frames while the page is shown", async () => {
    expect(await settled(afterTwoFrames(), 10_000)).toBe(false);
  });

  it("does not wait for frames a hidden page never gets", async () => {
    visibility = "hidden";
    expect(await settled(afterTwoFrames(), 40)).toBe(true);
  });

  it("stops waiting for frames when the page is hidden meanwhile", async () => {
    const frames = afterTwoFrames();
    visibility = "hidden";
    document.dispatchEvent(new Event("visibilitychange"));
    expect(await settled(frames, 40)).toBe(true);
  });
});
