import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { IdleAnimation } from "./IdleAnimation";
import { blinkClosure, IDLE_FRAME_COUNT, IDLE_FRAME_MS } from "./idleFrames";

// Pictures made on the page while the animation plays.
let pictures = 0;

class CountedImage {
  constructor() {
    pictures += 1;
  }
}

// A drawing context that records its calls; each frame drawn fills the ground once.
function recordingContext() {
  const calls = { fillRect: vi.fn(), drawImage: vi.fn() };
  const context = new Proxy(calls as Record<string, unknown>, {
    get: (target, name: string) => (target[name] ??= vi.fn()),
    set: () => true,
  });
  vi.mocked(HTMLCanvasElement.prototype.getContext).mockReturnValue(context as unknown as CanvasRenderingContext2D);
  return calls;
}

beforeEach(() => {
  pictures = 0;
  vi.useFakeTimers();
  vi.stubGlobal("Image", CountedImage);
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

// Each picture of an SVG face is a document of its own in the page's process, kept as long
// as the picture: the animation draws the face itself instead.
it("draws the face on the canvas, making no picture of it", () => {
  const calls = recordingContext();
  render(<IdleAnimation />);
  expect(calls.fillRect).toHaveBeenCalledTimes(1);
  act(() => {
    vi.advanceTimersByTime(IDLE_FRAME_MS * IDLE_FRAME_COUNT * 3);
  });
  expect(pictures).toBe(0);
  expect(calls.drawImage).not.toHaveBeenCalled();
});

it("draws the canvas again only when the face on show changes", () => {
  const calls = recordingContext();
  render(<IdleAnimation />);
  act(() => {
    vi.advanceTimersByTime(IDLE_FRAME_MS * IDLE_FRAME_COUNT);
  });
  // One sequence: the frame drawn first, then each frame whose face differs from the one
  // before it; the open face that ends the sequence is drawn once.
  let changes = 1;
  for (let frame = 2; frame <= IDLE_FRAME_COUNT; frame += 1) {
    if (blinkClosure(frame) !== blinkClosure(frame - 1)) changes += 1;
  }
  const wrap = blinkClosure(1) !== blinkClosure(IDLE_FRAME_COUNT) ? 1 : 0;
  expect(calls.fillRect.mock.calls.length).toBeLessThanOrEqual(changes + wrap);
  expect(calls.fillRect.mock.calls.length).toBeLessThan(IDLE_FRAME_COUNT / 2);
});

it.each([
  ["plays", false, true],
  ["held still", true, false],
])("draws the face at once, and then %s", (_case, still, redrawn) => {
  const calls = recordingContext();
  render(<IdleAnimation still={still} />);
  expect(calls.fillRect).toHaveBeenCalledTimes(1);
  act(() => {
    vi.advanceTimersByTime(IDLE_FRAME_MS * IDLE_FRAME_COUNT);
  });
  expect(calls.fillRect.mock.calls.length > 1).toBe(redrawn);
});
