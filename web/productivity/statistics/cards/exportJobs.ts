// The exports' heavy work (drawing a card, encoding it as PNG, laying out and compressing the
// PDF) runs in a worker, so the window keeps answering while a file is made. Where no worker
// can run, or it cannot start, the caller does the work on the page instead.
import type { MomentProjection } from "../momentProjection";
import { artworkBitmaps, type ArtworkBitmaps } from "./artworkImages";
import type { ArtworkFormat } from "./momentTimeline";
import type { ReportFonts } from "./reportDocument";

export type ExportJob =
  | { kind: "image"; projection: MomentProjection; format: ArtworkFormat; scale: number }
  | { kind: "report"; projection: MomentProjection; fonts: ReportFonts };

export interface ExportRequest {
  id: number;
  job: ExportJob;
  images: ArtworkBitmaps;
}

export type ExportAnswer = { id: number; bytes: Uint8Array } | { id: number; error: string };

interface Waiting {
  resolve(bytes: Uint8Array | null): void;
  reject(error: Error): void;
}

// Not tried yet (undefined), running, or unavailable for the rest of the run (null).
let worker: Worker | null | undefined;
const waiting = new Map<number, Waiting>();
let lastId = 0;

function giveUp(): void {
  worker?.terminate();
  worker = null;
  for (const job of waiting.values()) job.resolve(null);
  waiting.clear();
}

function startWorker(): Worker | null {
  if (typeof Worker === "undefined" || typeof OffscreenCanvas === "undefined") return null;
  try {
    const started = new Worker(new URL("./exportWorker.ts", import.meta.url), { type: "module" });
    started.onmessage = (event: MessageEvent<ExportAnswer>) => {
      const answer = event.data;
      const job = waiting.get(answer.id);
      if (!job) return;
      waiting.delete(answer.id);
      if ("bytes" in answer) job.resolve(answer.bytes);
      else job.reject(new Error(answer.error));
    };
    // A worker that cannot load or dies hands its jobs back to the page.
    started.onerror = giveUp;
    return started;
  } catch {
    return null;
  }
}

// The bitmaps are made once, when the dialog that exports is opened, not on the click.
if (typeof Worker !== "undefined" && typeof OffscreenCanvas !== "undefined") void artworkBitmaps();

// The file's bytes from the worker, or null when the work has to be done on the page.
export async function exportInWorker(job: ExportJob): Promise<Uint8Array | null> {
  if (worker === undefined) worker = startWorker();
  if (!worker) return null;
  const images = await artworkBitmaps();
  const running = worker;
  if (!running) return null;
  return new Promise((resolve, reject) => {
    const id = ++lastId;
    waiting.set(id, { resolve, reject });
    const request: ExportRequest = { id, job, images };
    running.postMessage(request);
  });
}
