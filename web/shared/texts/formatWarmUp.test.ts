import { afterEach, describe, expect, it, vi } from "vitest";
import { warmUpFormatting } from "./formatWarmUp";

// A stand-in for the engine's Worker: remembers how it was made and whether it was ended.
class FakeWorker extends EventTarget {
  static made: FakeWorker[] = [];
  terminated = false;
  constructor(
    readonly url: URL | string,
    readonly options?: WorkerOptions,
  ) {
    super();
    FakeWorker.made.push(this);
  }
  terminate() {
    this.terminated = true;
  }
}

afterEach(() => {
  vi.unstubAllGlobals();
  FakeWorker.made = [];
});

describe("warming up the engine's formats", () => {
  it.each(["message", "error"])("starts one module worker and ends it on its %s", (event) => {
    vi.stubGlobal("Worker", FakeWorker);
    warmUpFormatting();
    expect(FakeWorker.made).toHaveLength(1);
    const [worker] = FakeWorker.made;
    expect(String(worker.url)).toMatch(/formatWarmUpWorker/);
    expect(worker.options).toEqual({ type: "module" });
    expect(worker.terminated).toBe(false);
    worker.dispatchEvent(new Event(event));
    expect(worker.terminated).toBe(true);
  });

  it("leaves the start alone where workers are missing or refused", () => {
    vi.stubGlobal("Worker", undefined);
    expect(() => warmUpFormatting()).not.toThrow();
    vi.stubGlobal(
      "Worker",
      class {
        constructor() {
          throw new DOMException("refused by the page's policy", "SecurityError");
        }
      },
    );
    expect(() => warmUpFormatting()).not.toThrow();
  });

  it("has the worker make every language's formats and say it is done", async () => {
    const said = vi.fn();
    vi.stubGlobal("postMessage", said);
    const made = vi.spyOn(Intl, "DateTimeFormat");
    await import("./formatWarmUpWorker");
    expect(made.mock.calls.map(([tag]) => tag)).toEqual(expect.arrayContaining(["uz-Latn-UZ", "en-US", "ru-RU"]));
    expect(said).toHaveBeenCalledWith("done");
    made.mockRestore();
  });
});
