import { afterEach, describe, expect, it, vi } from "vitest";
import { warmUpTextEngine } from "./textEngineWarmUp";

// A stand-in for the engine's Worker: remembers how it was made, what it was sent and whether
// it was ended.
class FakeWorker extends EventTarget {
  static made: FakeWorker[] = [];
  sent: unknown[] = [];
  terminated = false;
  constructor(
    readonly url: URL | string,
    readonly options?: WorkerOptions,
  ) {
    super();
    FakeWorker.made.push(this);
  }
  postMessage(message: unknown) {
    this.sent.push(message);
  }
  terminate() {
    this.terminated = true;
  }
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  document.documentElement.style.removeProperty("--font");
  FakeWorker.made = [];
});

describe("warming up the engine's text work", () => {
  it.each(["message", "error"])("starts one module worker with the page's font stack and ends it on its %s", (event) => {
    vi.stubGlobal("Worker", FakeWorker);
    document.documentElement.style.setProperty("--font", ' system-ui, "Noto Sans", sans-serif ');
    warmUpTextEngine();
    expect(FakeWorker.made).toHaveLength(1);
    const [worker] = FakeWorker.made;
    expect(String(worker.url)).toMatch(/textEngineWarmUpWorker/);
    expect(worker.options).toEqual({ type: "module" });
    expect(worker.sent).toEqual([{ font: 'system-ui, "Noto Sans", sans-serif' }]);
    expect(worker.terminated).toBe(false);
    worker.dispatchEvent(new Event(event));
    expect(worker.terminated).toBe(true);
  });

  it("leaves the start alone where workers are missing or refused", () => {
    vi.stubGlobal("Worker", undefined);
    expect(() => warmUpTextEngine()).not.toThrow();
    vi.stubGlobal(
      "Worker",
      class {
        constructor() {
          throw new DOMException("refused by the page's policy", "SecurityError");
        }
      },
    );
    expect(() => warmUpTextEngine()).not.toThrow();
  });

  it("has the worker lay out the faces it is sent, make no locale format and say it is done", async () => {
    const said = vi.fn();
    vi.stubGlobal("postMessage", said);
    const fonts: string[] = [];
    const context = {
      set font(value: string) {
        fonts.push(value);
      },
      fillText: vi.fn(),
    };
    vi.stubGlobal(
      "OffscreenCanvas",
      class {
        getContext() {
          return context;
        }
      },
    );
    const made = [vi.spyOn(Intl, "DateTimeFormat"), vi.spyOn(Intl, "NumberFormat"), vi.spyOn(Intl, "PluralRules")];
    await import("./textEngineWarmUpWorker");
    expect(said).not.toHaveBeenCalled();

    window.dispatchEvent(new MessageEvent("message", { data: { font: "system-ui, sans-serif" } }));
    expect(fonts).toEqual(["400 14px system-ui, sans-serif", "600 14px system-ui, sans-serif", "700 14px system-ui, sans-serif"]);
    expect(said).toHaveBeenCalledWith("done");

    // Without a font it only says it is done.
    for (const data of [null, { font: "" }, { font: 7 }]) {
      fonts.length = 0;
      window.dispatchEvent(new MessageEvent("message", { data }));
      expect(fonts).toEqual([]);
    }
    expect(said).toHaveBeenCalledTimes(4);
    for (const spy of made) expect(spy).not.toHaveBeenCalled();
  });
});
