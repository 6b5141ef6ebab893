// The moment report's pages: an A4 PDF whose first page holds the square card and whose
// following pages list the details. Needs no page or window, so it runs in the export worker
// as well as on the page.
import type { jsPDF as JsPdf } from "jspdf";
import { focusText, type MomentProjection } from "../momentProjection";
import { ReportText } from "../reportText";

const PAGE = { margin: 40, width: 515, contentEnd: 785, footer: 805 };
type Rgb = readonly [number, number, number];
const TEXT: Rgb = [26, 33, 36];
const MUTED: Rgb = [99, 110, 115];
const NOTICE: Rgb = [89, 99, 113];
const RULE: Rgb = [224, 224, 224];
const BAR: Rgb = [33, 122, 102];
const MIN_PDF_BYTES = 200;
const FAMILY = "QorvexSans";

// The report's fonts as base64 TrueType files; none without a regular one.
export interface ReportFonts {
  regular: string | null;
  bold: string | null;
}

interface BlockStyle {
  bold?: boolean;
  colour?: Rgb;
  maxLines?: number;
  width?: number;
  x?: number;
}

// Lays text blocks down the page, ending a page where the content would run past its end.
class ReportWriter {
  y = 0;
  private page = 1;

  constructor(
    private readonly doc: JsPdf,
    private readonly family: string,
    private readonly headline: string,
  ) {}

  private style(size: number, style: BlockStyle): void {
    this.doc.setFont(this.family, style.bold ? "bold" : "normal");
    this.doc.setFontSize(size);
    this.doc.setTextColor(...(style.colour ?? TEXT));
  }

  lines(text: string, size: number, style: BlockStyle = {}): string[] {
    this.style(size, style);
    const lines = (this.doc.splitTextToSize(text, style.width ?? PAGE.width) as string[]).filter((line, _i, all) => line !== "" || all.length === 1);
    return style.maxLines ? lines.slice(0, style.maxLines) : lines;
  }

  // Draws a block at the cursor without any page logic.
  place(text: string, size: number, x: number, y: number, style: BlockStyle = {}): void {
    const lines = this.lines(text, size, style);
    this.style(size, style);
    lines.forEach((line, index) => this.doc.text(line, x, y + index * lineHeight(size), { baseline: "top" }));
  }

  block(text: string, size: number, style: BlockStyle = {}): void {
    const lines = this.lines(text, size, style);
    const height = lines.length * lineHeight(size);
    this.need(Math.min(height, 100));
    for (const line of lines) {
      this.need(lineHeight(size));
      this.style(size, style);
      this.doc.text(line, style.x ?? PAGE.margin, this.y, { baseline: "top" });
      this.y += lineHeight(size);
    }
    this.y += 3;
  }

  need(room: number): void {
    if (this.y + room > PAGE.contentEnd) this.newPage();
  }

  section(title: string): void {
    this.need(120);
    this.y += 16;
    this.doc.setDrawColor(...RULE);
    this.doc.setLineWidth(0.5);
    this.doc.line(PAGE.margin, this.y, PAGE.margin + PAGE.width, this.y);
    this.y += 13;
    this.block(title, 13, { bold: true });
    this.y += 4;
  }

  bar(width: number): void {
    this.doc.setFillColor(...BAR);
    this.doc.rect(PAGE.margin, this.y, width, 4, "F");
    this.y += 4;
  }

  // The details begin on a page of their own; the first page carries neither header nor footer.
  newPage(): void {
    if (this.page > 1) this.footer();
    this.doc.addPage();
    this.page += 1;
    this.place("QORVEX", 10, PAGE.margin, 40, { bold: true, colour: MUTED });
    this.place(this.headline, 11, PAGE.margin, 70, { colour: MUTED, maxLines: 1 });
    this.y = 70 + lineHeight(11) + 12;
  }

  footer(): void {
    this.place(`Qorvex · ${this.page}`, 9, PAGE.margin, PAGE.footer, { colour: MUTED });
  }
}

function lineHeight(size: number): number {
  return 1.18 * size + 2;
}

async function buildReport(projection: MomentProjection, fonts: ReportFonts, card: Uint8Array): Promise<Uint8Array> {
  const { jsPDF } = await import("jspdf");
  const doc = new jsPDF({ unit: "pt", format: "a4", orientation: "portrait", compress: true });
  let family = "helvetica";
  if (fonts.regular) {
    doc.addFileToVFS("qorvex-regular.ttf", fonts.regular);
    doc.addFont("qorvex-regular.ttf", FAMILY, "normal");
    doc.addFileToVFS("qorvex-bold.ttf", fonts.bold ?? fonts.regular);
    doc.addFont("qorvex-bold.ttf", FAMILY, "bold");
    family = FAMILY;
  }
  doc.setProperties({ title: "Qorvex Moments", creator: "Qorvex", subject: projection.title });
  const report = new ReportText(projection.language);
  const t = (uz: string, en: string, ru: string) => report.text(uz, en, ru);
  const headline = [projection.title, projection.period].filter((part) => part !== "").join(" · ");
  const writer = new ReportWriter(doc, family, headline);

  doc.setFillColor(255, 255, 255);
  doc.rect(0, 0, 595, 842, "F");
  doc.addImage(card, "PNG", 40, 57, 515, 515, undefined, "FAST");
  writer.place(projection.historyNotice, 12, PAGE.margin, 608, { colour: NOTICE, maxLines: 3 });
  writer.place(t("Hisobot tafsilotlari keyingi sahifalarda", "Report details on the following pages", "Подробности отчёта на следующих страницах"), 11, PAGE.margin, 698, {
    maxLines: 2,
  });

  writer.newPage();
  writer.block(projection.title, 27, { bold: true });
  if (projection.period !== "") writer.block(projection.period, 11, { colour: MUTED });
  writer.y += 18;
  writer.block(projection.value, 40, { bold: true });
  writer.block(projection.unit, 15);
  if (projection.personalText !== "") writer.block(projection.personalText, 12);
  writer.y += 15;
  writer.need(126);
  const gridTop = writer.y;
  projection.reportRows.forEach(([label, value], i) => {
    const x = i % 2 === 0 ? 40 : 306;
    const y = gridTop + 64 * Math.floor(i / 2);
    writer.place(label, 10, x, y, { colour: MUTED, width: 249, maxLines: 2 });
    writer.place(value, 23, x, y + 17, { bold: true, width: 249, maxLines: 1 });
  });
  writer.y = gridTop + 122;

  writer.section(t("Fokus tarixi", "Recorded focus", "Записанный фокус"));
  const largest = Math.max(1, ...projection.chart.map(([, seconds]) => seconds ?? 0));
  for (const [label, seconds] of projection.chart) {
    writer.need(36);
    writer.block(`${label} · ${seconds === null ? report.noData : focusText(seconds, projection.language)}`, 10);
    if (seconds !== null && seconds > 0) writer.bar((PAGE.width * seconds) / largest);
    writer.y += 12;
  }

  writer.section(t("Qamrov", "Coverage", "Полнота данных"));
  writer.block(projection.historyNotice, 11);
  if (projection.notice !== "") writer.block(projection.notice, 11);
  writer.block(
    t(
      "Faqat qayd etilgan faol fokus, tugallangan vazifalar va saqlangan odat maqsadlari hisoblangan.",
      "Only recorded active focus, completed tasks and saved habit targets are counted.",
      "Учтены только записанный активный фокус, завершённые задачи и сохранённые цели привычек.",
    ),
    11,
  );
  writer.block(
    t(
      "Fokus tugashi vazifa tugaganini anglatmaydi. Noma'lum kunlar nol emas.",
      "Finishing focus does not complete a task. Unknown days are not zero.",
      "Завершение фокуса не завершает задачу. Неизвестный день не равен нулю.",
    ),
    10,
    { colour: MUTED },
  );

  if (projection.details.length > 0) {
    writer.section(t("Tanlangan tafsilotlar", "Selected details", "Выбранные подробности"));
    for (const line of projection.details) {
      writer.need(48);
      writer.block(line, 11);
    }
  }
  writer.footer();
  const bytes = new Uint8Array(doc.output("arraybuffer"));
  if (bytes.length < MIN_PDF_BYTES) throw new Error("rendering");
  return bytes;
}

// Set in the system's font when there is one, and in Helvetica when there is none or when the
// PDF library cannot use it.
export async function buildMomentReport(projection: MomentProjection, fonts: ReportFonts, card: Uint8Array): Promise<Uint8Array> {
  if (!fonts.regular) return buildReport(projection, fonts, card);
  try {
    return await buildReport(projection, fonts, card);
  } catch {
    return buildReport(projection, { regular: null, bold: null }, card);
  }
}
