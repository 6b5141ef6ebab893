import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { IdleAnimation } from "./IdleAnimation";
import { IDLE_FRAME_COUNT, IDLE_FRAME_MS, idleFrameUrl } from "./idleFrames";

// Pictures the animation asks for, in order; each counts as loaded at once.
let requested: string[] = [];

class LoadedImage {
  complete = true;
  naturalWidth = 320;
  decoding = "auto";
  #src = "";
  get src() {
    return this.#src;
  }
  set src(url: string) {
    this.#src = url;
    requested.push(url);
  }
  addEventListener() {}
  removeEventListener() {}
}

beforeEach(() => {
  requested = [];
  vi.useFakeTimers();
  vi.stubGlobal("Image", LoadedImage);
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

it("makes a frame's picture when the animation reaches it, once per distinct picture", () => {
  const { unmount } = render(<IdleAnimation />);
  // Only the frame on show is made before the card is first drawn.
  expect(requested.length).toBeLessThanOrEqual(1);

  act(() => {
    vi.advanceTimersByTime(IDLE_FRAME_MS * IDLE_FRAME_COUNT * 3);
  });
  const distinct = new Set(Array.from({ length: IDLE_FRAME_COUNT }, (_, i) => idleFrameUrl(i + 1)));
  expect(new Set(requested)).toEqual(distinct);
  expect(requested).toHaveLength(distinct.size);

  // A second card on the same page shares the pictures already made.
  unmount();
  render(<IdleAnimation />);
  act(() => {
    vi.advanceTimersByTime(IDLE_FRAME_MS * IDLE_FRAME_COUNT);
  });
  expect(requested).toHaveLength(distinct.size);
});

it("draws the canvas again only when the picture on show changes", () => {
  const drawImage = vi.fn();
  vi.mocked(HTMLCanvasElement.prototype.getContext).mockReturnValue({
    fillRect: vi.fn(),
    drawImage,
  } as unknown as CanvasRenderingContext2D);
  render(<IdleAnimation />);
  act(() => {
    vi.advanceTimersByTime(IDLE_FRAME_MS * IDLE_FRAME_COUNT);
  });
  // One sequence: the frame drawn first, then each frame whose picture differs from the one
  // before it; the open face that ends the sequence is drawn once.
  let changes = 1;
  for (let frame = 2; frame <= IDLE_FRAME_COUNT; frame += 1) {
    if (idleFrameUrl(frame) !== idleFrameUrl(frame - 1)) changes += 1;
  }
  const wrap = idleFrameUrl(1) !== idleFrameUrl(IDLE_FRAME_COUNT) ? 1 : 0;
  expect(drawImage.mock.calls.length).toBeLessThanOrEqual(changes + wrap);
  expect(drawImage.mock.calls.length).toBeLessThan(IDLE_FRAME_COUNT / 2);
});
