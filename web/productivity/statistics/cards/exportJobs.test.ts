import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ExportAnswer, ExportJob, ExportRequest } from "./exportJobs";

vi.mock("./artworkImages", () => ({ artworkBitmaps: () => Promise.resolve({ glows: [], glyph: null }) }));

// A stand-in for the export worker: keeps what it was sent, answers when told to, and knows
// whether it was ended.
class FakeWorker {
  static made: FakeWorker[] = [];
  onmessage: ((event: MessageEvent<ExportAnswer>) => void) | null = null;
  onerror: (() => void) | null = null;
  sent: ExportRequest[] = [];
  terminated = false;
  constructor() {
    FakeWorker.made.push(this);
  }
  postMessage(request: ExportRequest) {
    this.sent.push(request);
  }
  terminate() {
    this.terminated = true;
  }
  answer(index: number, bytes = new Uint8Array([index + 1])) {
    this.onmessage?.({ data: { id: this.sent[index].id, bytes } } as MessageEvent<ExportAnswer>);
  }
}

const job = { kind: "image", format: "square", scale: 1 } as unknown as ExportJob;

async function exportsModule() {
  vi.resetModules();
  return import("./exportJobs");
}

// The request reaches the worker once the images are in, a turn or two after the call.
const sent = async (worker: FakeWorker, count: number) => vi.waitFor(() => expect(worker.sent).toHaveLength(count));

beforeEach(() => {
  vi.stubGlobal("Worker", FakeWorker);
  vi.stubGlobal("OffscreenCanvas", class {});
});

afterEach(() => {
  vi.unstubAllGlobals();
  FakeWorker.made = [];
});

describe("the export worker's life", () => {
  it("is ended once its last job has answered, and a later export starts another", async () => {
    const { exportInWorker } = await exportsModule();
    const first = exportInWorker(job);
    const second = exportInWorker(job);
    expect(FakeWorker.made).toHaveLength(1);
    const [worker] = FakeWorker.made;
    await sent(worker, 2);

    worker.answer(0);
    await expect(first).resolves.toEqual(new Uint8Array([1]));
    expect(worker.terminated).toBe(false);
    worker.answer(1);
    await expect(second).resolves.toEqual(new Uint8Array([2]));
    expect(worker.terminated).toBe(true);

    const later = exportInWorker(job);
    expect(FakeWorker.made).toHaveLength(2);
    await sent(FakeWorker.made[1], 1);
    FakeWorker.made[1].answer(0, new Uint8Array([9]));
    await expect(later).resolves.toEqual(new Uint8Array([9]));
    expect(FakeWorker.made[1].terminated).toBe(true);
  });

  it("is ended after a job that failed too, the error going to its caller", async () => {
    const { exportInWorker } = await exportsModule();
    const failing = exportInWorker(job);
    const [worker] = FakeWorker.made;
    await sent(worker, 1);
    worker.onmessage?.({ data: { id: worker.sent[0].id, error: "rendering" } } as MessageEvent<ExportAnswer>);
    await expect(failing).rejects.toThrow("rendering");
    expect(worker.terminated).toBe(true);
  });

  it("hands its jobs back to the page when it dies, and none is started again", async () => {
    const { exportInWorker } = await exportsModule();
    const waiting = exportInWorker(job);
    const [worker] = FakeWorker.made;
    worker.onerror?.();
    await expect(waiting).resolves.toBeNull();
    expect(worker.terminated).toBe(true);
    expect(worker.sent).toEqual([]);
    await expect(exportInWorker(job)).resolves.toBeNull();
    expect(FakeWorker.made).toHaveLength(1);
  });
});
