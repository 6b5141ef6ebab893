// The moment report: its fonts, asked of the system for each report, and the PDF of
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

// The report fonts, asked of the system for each report: a font comes as a megabyte of text
// that only a report needs, so none is held between reports. That the system has no regular
// font is kept, so such a system is asked only once a run.
function reportFontsAsked(systemFont: MomentReporterOptions["systemFont"]): () => Promise<ReportFonts> {
  let noneFound = false;
  const ask = (names: string[]) => systemFont(names).catch(() => null);
  return async () => {
    const regular = noneFound ? null : await ask(REGULAR_FONTS);
    noneFound = regular === null;
    return { regular, bold: regular ? await ask(BOLD_FONTS) : null };
  };
}

// Builds the report on this thread.
export function createMomentReporter(options: MomentReporterOptions): (projection: MomentProjection) => Promise<Uint8Array> {
  const fonts = reportFontsAsked(options.systemFont);
  return async (projection) => {
    const found = fonts();
    const card = await options.cardPng(projection);
    return buildMomentReport(projection, await found, card);
  };
}

const systemFont = (names: string[]) => call("system_font", { names });
const programFonts = reportFontsAsked(systemFont);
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
