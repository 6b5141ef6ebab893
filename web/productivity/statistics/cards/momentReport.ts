// The moment report: its fonts, asked of the system once per run, and the PDF of
// reportDocument.ts, built in the export worker in the program so the window stays responsive.
import { call } from "../../../core/bridge";
import type { MomentProjection } from "../momentProjection";
import { buildMomentReport, type ReportFonts } from "./reportDocument";
import { exportInWorker } from "./exportJobs";
import { canvasPngBytes, renderMomentImage } from "./momentArtwork";

const REGULAR_FONTS = ["segoeui.ttf", "SegoeUI.ttf", "Arial Unicode.ttf", "Arial.ttf", "DejaVuSans.ttf"];
const BOLD_FONTS = ["seguisb.ttf", "segoeuib.ttf", "Arial Bold.ttf", "DejaVuSans-Bold.ttf"];

export interface MomentReporterOptions {
  // The first of the named system fonts that could be read, base64, or null.
  systemFont(names: string[]): Promise<string | null>;
  // The card as PNG bytes, drawn at twice the square size.
  cardPng(projection: MomentProjection): Promise<Uint8Array>;
}

// The report fonts of one run: asked for with the first report and kept, also when none was
// found.
function reportFontsOnce(systemFont: MomentReporterOptions["systemFont"]): () => Promise<ReportFonts> {
  let fonts: Promise<ReportFonts> | null = null;
  const ask = (names: string[]) => systemFont(names).catch(() => null);
  const load = async (): Promise<ReportFonts> => {
    const regular = await ask(REGULAR_FONTS);
    return { regular, bold: regular ? await ask(BOLD_FONTS) : null };
  };
  return () => (fonts ??= load());
}

// Builds the report on this thread.
export function createMomentReporter(options: MomentReporterOptions): (projection: MomentProjection) => Promise<Uint8Array> {
  const fonts = reportFontsOnce(options.systemFont);
  return async (projection) => {
    const found = fonts();
    const card = await options.cardPng(projection);
    return buildMomentReport(projection, await found, card);
  };
}

const systemFont = (names: string[]) => call("system_font", { names });
const programFonts = reportFontsOnce(systemFont);
const onThisPage = createMomentReporter({
  systemFont,
  cardPng: async (projection) => canvasPngBytes(await renderMomentImage(projection, "square", 2)),
});

// The program's report: drawn, encoded and laid out in the export worker, or on the page where
// no worker can run.
export async function renderMomentReport(projection: MomentProjection): Promise<Uint8Array> {
  const fromWorker = await exportInWorker({ kind: "report", projection, fonts: await programFonts() });
  return fromWorker ?? onThisPage(projection);
}
