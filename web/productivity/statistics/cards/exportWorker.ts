// The export worker: draws a card on an offscreen canvas with the images the page hands over,
// encodes it, and builds the report; it answers each request with the file's bytes or the
// error's text.
import { adoptArtworkBitmaps } from "./artworkImages";
import type { ExportAnswer, ExportRequest } from "./exportJobs";
import { canvasPngBytes, renderMomentImage } from "./momentArtwork";
import { buildMomentReport } from "./reportDocument";

async function run({ job, images }: ExportRequest): Promise<Uint8Array> {
  adoptArtworkBitmaps(images);
  if (job.kind === "image") return canvasPngBytes(await renderMomentImage(job.projection, job.format, job.scale));
  const card = await canvasPngBytes(await renderMomentImage(job.projection, "square", 2));
  return buildMomentReport(job.projection, job.fonts, card);
}

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<ExportRequest>) => void) | null;
  postMessage(answer: ExportAnswer, transfer: Transferable[]): void;
};

scope.onmessage = (event) => {
  const { id } = event.data;
  run(event.data).then(
    (bytes) => scope.postMessage({ id, bytes }, [bytes.buffer]),
    (error: unknown) => scope.postMessage({ id, error: error instanceof Error ? error.message : String(error) }, []),
  );
};
