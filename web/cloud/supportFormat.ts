// How the support screen names a ticket's state and an image's size.
import type { KitIconName } from "../shared/kit/icons";
import { formatNumber } from "../shared/texts/dateFormat";
import type { Language } from "../shared/texts/language";
import type { SupportTicket } from "./supportOutbox";

export type TicketStatus = "sending" | "sent" | "queued" | "failed" | "deleting" | "NEW" | "IN_PROGRESS" | "RESOLVED";
const RECEIPT_STATUSES: readonly string[] = ["NEW", "IN_PROGRESS", "RESOLVED"];

export function ticketStatus(ticket: SupportTicket, activeID: string | null): TicketStatus {
  if (ticket.id === activeID) return "sending";
  if (ticket.delivery === "sent") {
    const status = ticket.receipt?.status ?? "";
    return RECEIPT_STATUSES.includes(status) ? (status as TicketStatus) : "sent";
  }
  return ticket.delivery;
}

export function statusIcon(status: TicketStatus): { icon: KitIconName; tone: "good" | "bad" | null } {
  if (status === "RESOLVED") return { icon: "checkCircle", tone: "good" };
  if (status === "failed") return { icon: "errorCircle", tone: "bad" };
  if (status === "queued") return { icon: "clock", tone: null };
  return { icon: "circle", tone: null };
}

// The texts-table key of an event status the service sends; an unknown one is shown as sent.
export function statusKey(status: string): string {
  return RECEIPT_STATUSES.includes(status) ? `support.${status}` : `support.${status === "" ? "sent" : status}`;
}

// Three quarters of the base64 length, in steps of 1000 with at most one decimal.
export function imageSizeText(base64: string, language: Language): string {
  const bytes = Math.floor((base64.length * 3) / 4);
  const [value, unit] = bytes >= 1_000_000 ? [bytes / 1_000_000, "MB"] : bytes >= 1000 ? [bytes / 1000, "KB"] : [bytes, "B"];
  return `${formatNumber(value, language, { maximumFractionDigits: 1 })} ${unit}`;
}
