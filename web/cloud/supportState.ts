// The support store's state and what its parts share: the delivery pump and the status
// polling work on the store through `SupportContext`.
import type { CallCommand } from "../core/bridge";
import type { OsInfo } from "../core/commands";
import { cutText } from "../core/diagnostics";
import type { Store } from "../shared/kit/store";
import type { SupportApi, SupportTransport } from "./supportRequests";
import { emptyDraft, isDraftEmpty, type SupportDraft, type SupportTicket } from "./supportOutbox";

export const SUPPORT_KEY_ACCOUNT = "support-identity-v1";
export const MESSAGE_LIMIT = 2000;
export const UNSENT_LIMIT = 10;
export const TICKET_LIMIT = 100;
export const DRAFT_SAVE_DELAY_MS = 450;
export const HOUSEKEEPING_MS = 15000;
export const IDLE_POLL_MS = 300000;

export type SupportErrorKey = "storage" | "vault" | "full";

export interface SupportState {
  isPresented: boolean;
  showsHistory: boolean;
  draft: SupportDraft;
  // Newest first, as in the outbox.
  tickets: SupportTicket[];
  // The ticket being delivered.
  activeID: string | null;
  networkAvailable: boolean;
  errorKey: SupportErrorKey | null;
  // The last vault read failed: nothing is written or sent until a read succeeds.
  storageBlocked: boolean;
  isRefreshing: boolean;
}

export interface SupportDeps {
  call: CallCommand;
  transport: SupportTransport;
  log(event: string, data?: unknown): void;
  now(): number;
  sleep(ms: number): Promise<void>;
  osInfo(): Promise<OsInfo>;
  online(): boolean;
  // Listens to the page's online and offline events; gives the function that stops.
  watchNetwork(onChange: (online: boolean) => void): () => void;
  randomUUID(): string;
  randomBytes(count: number): Uint8Array;
  appVersion: string;
  appBuild: string;
}

export function shortId(id: string): string {
  return id.slice(0, 8);
}

export function errorDetail(error: unknown): string {
  return cutText(error instanceof Error ? error.message : String(error), 200);
}

export function codePointLength(text: string): number {
  return Array.from(text).length;
}

export function unreadCount(state: Pick<SupportState, "tickets">): number {
  return state.tickets.filter((ticket) => ticket.receipt !== null && ticket.receipt.version > ticket.readVersion).length;
}

export function canSend(state: Pick<SupportState, "storageBlocked" | "draft">): boolean {
  return !state.storageBlocked && !isDraftEmpty(state.draft) && codePointLength(state.draft.message) <= MESSAGE_LIMIT;
}

export function initialSupportState(online: boolean): SupportState {
  return {
    isPresented: false,
    showsHistory: false,
    draft: emptyDraft(),
    tickets: [],
    activeID: null,
    networkAvailable: online,
    errorKey: null,
    storageBlocked: false,
    isRefreshing: false,
  };
}

export type TicketChange = (tickets: SupportTicket[]) => SupportTicket[];

// What the delivery and the status polling share with the store.
export interface SupportContext {
  store: Store<SupportState>;
  deps: SupportDeps;
  api(): SupportApi | null;
  saveTickets(tickets: SupportTicket[]): Promise<boolean>;
  // Applies a change to the tickets of the current state and saves the result.
  changeTickets(change: TicketChange): Promise<boolean>;
}
