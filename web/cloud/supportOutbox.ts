// The support outbox: the draft and the tickets as they live in the vault, read back from
// untrusted text, and the writer that stores them. Every field is read on its own: a field
// of the wrong type takes its default, a ticket without an id cannot be delivered and is
// left out.
import { finiteNumber, isRecord } from "../shared/storedValue";
import { base64ToBytes } from "../shared/base64";

export const SUPPORT_CATEGORIES = ["BUG", "HELP", "IDEA"] as const;
export type SupportCategory = (typeof SUPPORT_CATEGORIES)[number];

export type Delivery = "queued" | "sent" | "failed" | "deleting";
const DELIVERIES: readonly Delivery[] = ["queued", "sent", "failed", "deleting"];

export interface SupportDraft {
  category: SupportCategory;
  message: string;
  // Standard base64 of a JPEG.
  image: string | null;
  diagnostics: boolean;
}

export interface ReceiptEvent {
  id: string;
  createdAt: string;
  message: string;
  status: string;
}

export interface SupportReceipt {
  id: string;
  version: number;
  status: string;
  events: ReceiptEvent[];
}

export interface SupportTicket {
  id: string;
  category: SupportCategory;
  message: string;
  image: string | null;
  hasImage: boolean;
  appVersion: string | null;
  osVersion: string | null;
  createdAt: number;
  delivery: Delivery;
  attempts: number;
  nextAttempt: number;
  receipt: SupportReceipt | null;
  readVersion: number;
  failureCode: string | null;
}

// What a ticket is written with; the rest is its delivery's state.
export type TicketContent = Pick<SupportTicket, "id" | "category" | "message" | "image" | "appVersion" | "osVersion" | "createdAt">;

// A new ticket: queued, never tried, nothing read.
export function newTicket(content: TicketContent): SupportTicket {
  return {
    ...content,
    hasImage: content.image !== null,
    delivery: "queued",
    attempts: 0,
    nextAttempt: 0,
    receipt: null,
    readVersion: 0,
    failureCode: null,
  };
}

export interface SupportOutbox {
  draft: SupportDraft;
  tickets: SupportTicket[];
}

export const OUTBOX_ITEM = "support-outbox";
// Where an outbox that this version cannot read is kept before a new one replaces it.
export const SET_ASIDE_ITEM = "support-outbox-unreadable";
export const OUTBOX_SCHEMA = 1;

export function emptyDraft(): SupportDraft {
  return { category: "BUG", message: "", image: null, diagnostics: true };
}

export function isDraftEmpty(draft: SupportDraft): boolean {
  return draft.message.trim() === "" && draft.image === null;
}

function text(value: unknown, fallback: string): string {
  return typeof value === "string" ? value : fallback;
}

function textOrNull(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}

function wholeNumber(value: unknown, fallback: number): number {
  const number = finiteNumber(value);
  return number !== undefined && Number.isInteger(number) ? number : fallback;
}

function category(value: unknown): SupportCategory {
  return (SUPPORT_CATEGORIES as readonly unknown[]).includes(value) ? (value as SupportCategory) : "BUG";
}

// An image that is not base64 could never be uploaded; the ticket goes without it.
function image(value: unknown): string | null {
  return typeof value === "string" && value !== "" && base64ToBytes(value) !== null ? value : null;
}

function readEvent(value: unknown): ReceiptEvent | null {
  if (!isRecord(value)) return null;
  return {
    id: text(value.id, ""),
    createdAt: text(value.createdAt, ""),
    message: text(value.message, ""),
    status: text(value.status, ""),
  };
}

// A receipt from the service or the vault; null when it has no id.
export function readReceipt(value: unknown): SupportReceipt | null {
  if (!isRecord(value) || typeof value.id !== "string" || value.id === "") return null;
  const events = Array.isArray(value.events) ? value.events.map(readEvent) : [];
  return {
    id: value.id,
    version: wholeNumber(value.version, 0),
    status: text(value.status, ""),
    events: events.filter((event): event is ReceiptEvent => event !== null),
  };
}

export function readDraft(value: unknown): SupportDraft {
  const draft = emptyDraft();
  if (!isRecord(value)) return draft;
  return {
    category: category(value.category),
    message: text(value.message, draft.message),
    image: image(value.image),
    diagnostics: typeof value.diagnostics === "boolean" ? value.diagnostics : draft.diagnostics,
  };
}

export function readTicket(value: unknown): SupportTicket | null {
  if (!isRecord(value) || typeof value.id !== "string" || value.id === "") return null;
  const ticketImage = image(value.image);
  return {
    id: value.id,
    category: category(value.category),
    message: text(value.message, ""),
    image: ticketImage,
    hasImage: typeof value.hasImage === "boolean" ? value.hasImage : ticketImage !== null,
    appVersion: textOrNull(value.appVersion),
    osVersion: textOrNull(value.osVersion),
    createdAt: wholeNumber(value.createdAt, 0),
    delivery: (DELIVERIES as readonly unknown[]).includes(value.delivery) ? (value.delivery as Delivery) : "queued",
    attempts: Math.max(0, wholeNumber(value.attempts, 0)),
    nextAttempt: wholeNumber(value.nextAttempt, 0),
    receipt: readReceipt(value.receipt),
    readVersion: wholeNumber(value.readVersion, 0),
    failureCode: textOrNull(value.failureCode),
  };
}

export type OutboxReading =
  | { kind: "missing" }
  | { kind: "read"; outbox: SupportOutbox }
  | { kind: "unsupported"; schema: unknown }
  | { kind: "unreadable" };

export function readOutbox(stored: string | null): OutboxReading {
  if (stored === null) return { kind: "missing" };
  let parsed: unknown;
  try {
    parsed = JSON.parse(stored);
  } catch {
    return { kind: "unreadable" };
  }
  if (!isRecord(parsed)) return { kind: "unreadable" };
  if (parsed.schema !== OUTBOX_SCHEMA) return { kind: "unsupported", schema: parsed.schema ?? null };
  const tickets = Array.isArray(parsed.tickets) ? parsed.tickets.map(readTicket) : [];
  return {
    kind: "read",
    outbox: {
      draft: readDraft(parsed.draft),
      tickets: tickets.filter((ticket): ticket is SupportTicket => ticket !== null),
    },
  };
}

export function outboxText(outbox: SupportOutbox): string {
  return JSON.stringify({ schema: OUTBOX_SCHEMA, draft: outbox.draft, tickets: outbox.tickets });
}
