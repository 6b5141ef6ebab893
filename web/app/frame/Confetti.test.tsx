import { render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Confetti } from "./Confetti";

function fakeContext() {
  const calls: string[] = [];
  const record = (name: string) => () => {
    calls.push(name);
  };
  const context = {
    save: record("save"),
    restore: record("restore"),
    translate: record("translate"),
    rotate: record("rotate"),
    scale: record("scale"),
    beginPath: record("beginPath"),
    moveTo: record("moveTo"),
    arcTo: record("arcTo"),
    closePath: record("closePath"),
    fill: record("fill"),
    setTransform: record("setTransform"),
    clearRect: record("clearRect"),
    globalAlpha: 1,
    fillStyle: "",
  };
  return { context: context as unknown as CanvasRenderingContext2D, calls };
}

function reducedMotion(reduce: boolean) {
  vi.stubGlobal("matchMedia", (query: string) => ({ matches: reduce && query.includes("reduce") }));
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("Confetti", () => {
  it("draws nothing when the system asks for reduced motion", () => {
    reducedMotion(true);
    const getContext = vi.spyOn(HTMLCanvasElement.prototype, "getContext");
    render(<Confetti seed={1} />);
    expect(getContext).not.toHaveBeenCalled();
  });

  it("draws every piece in the air on each frame until the time is up", () => {
    reducedMotion(false);
    const { context, calls } = fakeContext();
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(context as never);
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
    vi.stubGlobal("cancelAnimationFrame", () => undefined);
    render(<Confetti seed={1} />);
    frames.shift()!(1000);
    expect(calls.filter((call) => call === "fill")).toHaveLength(0);
    frames.shift()!(2000);
    expect(calls.filter((call) => call === "fill")).toHaveLength(72);
    frames.shift()!(4200);
    expect(frames).toHaveLength(0);
  });
});
