// A moment card as the device receives it: eight short text fields in the characters its
// fonts hold, the show line that carries them, and the status replies it answers with.
import { ReportText } from "./reportText";
import { effectiveTheme, NO_VALUE, type MetricPart, type MomentProjection, type SupportingItem } from "./momentProjection";

export const MOMENT_STATUSES = ["VALIDATED", "ACCEPTED", "QUEUED", "RENDERED", "DISMISSED", "EXPIRED"] as const;
export type MomentStatus = (typeof MOMENT_STATUSES)[number];

export function isFinalStatus(status: string): boolean {
  return status === "DISMISSED" || status === "EXPIRED";
}

const MAX_LINE_BYTES = 1536;
const METRIC_FIELD_BYTES = 63;
const FIELD_BYTES = [63, 63, 63, 79, 79, 47, 63, 95] as const;
const APOSTROPHES = new Set([0x27, 0x2018, 0x2019, 0x2bb, 0x2bc]);
const hex32 = /^[0-9a-f]{32}$/;
const encoder = new TextEncoder();

function utf8Length(text: string): number {
  return encoder.encode(text).length;
}

export function newPresentationId(): string {
  return crypto.randomUUID().replace(/-/g, "").toLowerCase();
}

export function isPresentationId(text: unknown): text is string {
  return typeof text === "string" && hex32.test(text);
}

function deviceCharacter(char: string): string {
  const code = char.codePointAt(0) as number;
  if (APOSTROPHES.has(code)) return "'";
  if (code === 0x2013 || code === 0x2014) return "-";
  if (code === 0xb7) return ".";
  if (char === "|" || /\s/u.test(char)) return " ";
  if ((code >= 0x20 && code <= 0x7e) || (code >= 0x400 && code <= 0x45f)) return char;
  return "?";
}

// The text in the device's characters, cut before the first character that would not fit
// in maxBytes of UTF-8.
export function sanitizeDeviceText(text: string, maxBytes: number): string {
  let kept = "";
  let bytes = 0;
  for (const char of text) {
    const mapped = deviceCharacter(char);
    const size = utf8Length(mapped);
    if (bytes + size > maxBytes) break;
    kept += mapped;
    bytes += size;
  }
  return kept;
}

export function deviceMetricText(projection: MomentProjection): string {
  if (projection.value === NO_VALUE) return "-";
  const parts = projection.metricParts;
  if (parts.length === 2) {
    const minutes = /^\d+$/.test(parts[1].number) ? Number(parts[1].number) : 0;
    return `${parts[0].number}:${String(minutes).padStart(2, "0")}`;
  }
  return parts[0] ? parts[0].number.replace(/ /g, "") : "-";
}

export function deviceUnitText(projection: MomentProjection): string {
  if (projection.metricParts.length === 2) {
    return new ReportText(projection.language).text("soat · daqiqa", "hours · minutes", "часы · минуты");
  }
  return projection.metricParts[0]?.unit ?? "";
}

function supportingField(projection: MomentProjection, index: number): string {
  const item = projection.supportingItems[index];
  if (projection.supportingItems.length === 0) return projection.supporting[index] ?? "";
  if (!item) return "";
  return `${item.value.replace(/~/g, " ")}~${item.label.replace(/~/g, " ")}`;
}

export function deviceMomentFields(projection: MomentProjection): string[] {
  const fields = [
    projection.title,
    `${deviceMetricText(projection)}~${deviceUnitText(projection)}`,
    projection.unit,
    supportingField(projection, 0),
    supportingField(projection, 1),
    projection.period,
    projection.notice || projection.zeroMessage,
    projection.personalText,
  ];
  return fields.map((field, i) => sanitizeDeviceText(field, FIELD_BYTES[i]));
}

// The projection as the device will show it, for the preview of the device's format.
export function deviceMomentView(projection: MomentProjection): MomentProjection {
  const [title, metric, unit, first, second, period, notice, personalText] = deviceMomentFields(projection);
  const supportingItems: SupportingItem[] = [first, second]
    .filter((field) => field !== "")
    .map((field) => {
      const cut = field.indexOf("~");
      return cut < 0 ? { value: field, label: "" } : { value: field.slice(0, cut), label: field.slice(cut + 1) };
    });
  let metricParts: MetricPart[];
  if (projection.value === NO_VALUE) metricParts = [{ number: NO_VALUE, unit: "" }];
  else {
    const pieces = metric.split("~");
    metricParts = [];
    for (let i = 0; i < pieces.length; i += 2) metricParts.push({ number: pieces[i], unit: pieces[i + 1] ?? "" });
  }
  return {
    ...projection,
    title,
    unit,
    period,
    notice,
    personalText,
    supportingItems,
    metricParts,
    zeroMessage: sanitizeDeviceText(projection.zeroMessage, METRIC_FIELD_BYTES),
    theme: effectiveTheme(projection),
  };
}

function base64OfUtf8(text: string): string {
  return btoa(Array.from(encoder.encode(text), (byte) => String.fromCharCode(byte)).join(""));
}

function lineNumber(value: unknown): string {
  return Number.isInteger(value) && (value as number) >= 0 ? String(value) : "0";
}

// The whole show line; throws "invalid" or "tooLong" and then nothing may be sent.
export function encodeMomentShow(projection: MomentProjection, presentationId: string, seconds = 30): string {
  const momentId = String(projection.momentId).replace(/-/g, "").toLowerCase();
  const theme = effectiveTheme(projection);
  if (
    !isPresentationId(presentationId) ||
    !hex32.test(momentId) ||
    !Number.isInteger(seconds) ||
    seconds < 1 ||
    seconds > 120 ||
    ![1, 2, 3, 4, 5].includes(projection.template) ||
    projection.value === NO_VALUE ||
    theme < 0 ||
    theme > 3
  ) {
    throw new Error("invalid");
  }
  if (utf8Length(`${deviceMetricText(projection)}~${deviceUnitText(projection)}`) > METRIC_FIELD_BYTES) throw new Error("tooLong");
  const payload = base64OfUtf8(deviceMomentFields(projection).join("|"));
  const goal = projection.goal;
  const line = [
    "QORVEX:MOMENT_SHOW:3",
    presentationId,
    momentId,
    projection.template,
    theme,
    projection.reducedMotion ? "1" : "0",
    seconds,
    lineNumber(goal?.numerator ?? 0),
    lineNumber(goal?.denominator ?? 0),
    lineNumber(projection.focusMinutes),
    payload,
  ].join(":");
  if (utf8Length(line) + 1 > MAX_LINE_BYTES) throw new Error("tooLong");
  return line;
}

// The status a reply names for this presentation; throws "stale" for a missing reply or one
// about another presentation, and "rejected:" with the word for a status it does not know.
export function parseMomentStatus(reply: string | null, presentationId: string): MomentStatus {
  const prefix = `QORVEX:MOMENT:${presentationId}:`;
  if (reply === null || !reply.startsWith(prefix)) throw new Error("stale");
  const status = reply.slice(prefix.length);
  if ((MOMENT_STATUSES as readonly string[]).includes(status)) return status as MomentStatus;
  throw new Error(`rejected:${status}`);
}

// What the device session plugs in to show moment cards: it hands back what the moments
// dialog handed it, a projection.
export const momentEncoders = {
  encodeMomentShow: (moment: unknown, token: string): string => encodeMomentShow(moment as MomentProjection, token),
  parseMomentStatus,
};
