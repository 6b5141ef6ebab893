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

// None running (undefined), running, or unavailable for the rest of the run (null).
let worker: Worker | null | undefined;
const waiting = new Map<number, Waiting>();
let lastId = 0;

function giveUp(): void {
  worker?.terminate();
  worker = null;
  for (const job of waiting.values()) job.resolve(null);
  waiting.clear();
}

// A worker left running holds its own heap, the PDF library's compiled code and the last
// file's canvas (18 MB for a report's card) until the page ends, and exports are rare: it is
// ended once it has no job left, and the next export starts another.
function endIfIdle(): void {
  if (!worker || waiting.size > 0) return;
  worker.terminate();
  worker = undefined;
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
      endIfIdle();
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
  // Waiting from now on, so that no other job's end ends the worker while the images come.
  const id = ++lastId;
  const answer = new Promise<Uint8Array | null>((resolve, reject) => waiting.set(id, { resolve, reject }));
  const images = await artworkBitmaps();
  // A worker that died meanwhile has handed the job back already.
  if (worker && waiting.has(id)) worker.postMessage({ id, job, images } satisfies ExportRequest);
  return answer;
}
