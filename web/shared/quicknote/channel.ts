// The quick-note channel between the main window, which owns the notes, and the quick-note
// window, which only edits: the messages each side sends, read defensively since each page
// takes the other's word for nothing, and the send state both show.
import type { ObservableStore } from "../feature/startServices";
import { isLanguage, type Language } from "../texts/language";
import { isNoteEmpty, normalizeNoteBody, NOTE_DEVICE_LIMIT, readNote, type Note } from "../notes/note";

export const TO_MAIN = "qn://to-main";
export const TO_WINDOW = "qn://to-window";

export interface QuickNoteContext {
  connected: boolean;
  // A firmware update holds the device.
  updating: boolean;
  focusActive: boolean;
  supportsNotes: boolean;
  // The practice port of the browser preview.
  isMock: boolean;
  isSending: boolean;
  isRestoring: boolean;
}

export const OFFLINE_CONTEXT: QuickNoteContext = {
  connected: false,
  updating: false,
  focusActive: false,
  supportsNotes: false,
  isMock: false,
  isSending: false,
  isRestoring: false,
};

// What the main window knows when it builds the context: the link, the update hold, the
// focus phase and the note store's own flags.
export interface QuickNoteSources {
  connectionState: string;
  // The device store's hold, or the firmware updater busy installing.
  updating: boolean;
  focusPhase: string;
  supportsNotes: boolean;
  practice: boolean;
  notes: { isSending: boolean; isRestoringNote: boolean } | null;
}

// The firmware updater's stage in which it holds the device.
export const updaterHoldsDevice = (stage: string | undefined): boolean => stage === "installing";

export function quickNoteContext(sources: QuickNoteSources): QuickNoteContext {
  return {
    connected: sources.connectionState === "connected",
    updating: sources.updating,
    focusActive: sources.focusPhase === "running" || sources.focusPhase === "paused",
    supportsNotes: sources.supportsNotes,
    isMock: sources.practice,
    isSending: sources.notes?.isSending ?? false,
    isRestoring: sources.notes?.isRestoringNote ?? false,
  };
}

export interface QuickNoteEnvironment {
  context: QuickNoteContext;
  language: Language;
  dark: boolean;
  material: boolean;
}

export type ToMainMessage =
  | { type: "hello" }
  | { type: "draft"; draft: Note }
  | { type: "save" | "send"; id: number; draft: Note }
  | { type: "close"; draft: Note }
  | { type: "open-main"; section?: string };

export type ToWindowMessage =
  | ({ type: "sync"; draft: Note } & QuickNoteEnvironment)
  | ({ type: "environment" } & QuickNoteEnvironment)
  | { type: "result"; id: number; ok: boolean };

function record(value: unknown): Record<string, unknown> | null {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

const requestId = (value: unknown) => (typeof value === "number" && Number.isSafeInteger(value) ? value : null);

export function readToMain(payload: unknown): ToMainMessage | null {
  const message = record(payload);
  if (!message) return null;
  switch (message.type) {
    case "hello":
      return { type: "hello" };
    case "draft":
    case "close":
      return { type: message.type, draft: readNote(message.draft) };
    case "save":
    case "send": {
      const id = requestId(message.id);
      return id === null ? null : { type: message.type, id, draft: readNote(message.draft) };
    }
    case "open-main":
      return typeof message.section === "string" ? { type: "open-main", section: message.section } : { type: "open-main" };
    default:
      return null;
  }
}

function readContext(value: unknown): QuickNoteContext {
  const context = record(value) ?? {};
  const flag = (name: keyof QuickNoteContext) => context[name] === true;
  return {
    connected: flag("connected"),
    updating: flag("updating"),
    focusActive: flag("focusActive"),
    supportsNotes: flag("supportsNotes"),
    isMock: flag("isMock"),
    isSending: flag("isSending"),
    isRestoring: flag("isRestoring"),
  };
}

export function readToWindow(payload: unknown, fallbackLanguage: Language): ToWindowMessage | null {
  const message = record(payload);
  if (!message) return null;
  if (message.type === "result") {
    const id = requestId(message.id);
    return id === null ? null : { type: "result", id, ok: message.ok === true };
  }
  if (message.type !== "sync" && message.type !== "environment") return null;
  const environment: QuickNoteEnvironment = {
    context: readContext(message.context),
    language: isLanguage(message.language) ? message.language : fallbackLanguage,
    dark: message.dark === true,
    material: message.material !== false,
  };
  return message.type === "sync"
    ? { type: "sync", draft: readNote(message.draft), ...environment }
    : { type: "environment", ...environment };
}

// A connected device whose protocol has no note lines: the user is told to update it, and
// nothing offers to send. The practice port shows every note.
export function needsNoteFirmware(context: Pick<QuickNoteContext, "connected" | "isMock" | "supportsNotes">): boolean {
  return context.connected && !context.isMock && !context.supportsNotes;
}

export type QuickNoteSendState = "tooLong" | "updating" | "focus" | "firmware" | "ready" | "offline";

export function quickNoteSendState(draft: Note, context: QuickNoteContext): QuickNoteSendState {
  if ([...normalizeNoteBody(draft.body, false)].length > NOTE_DEVICE_LIMIT) return "tooLong";
  if (context.updating) return "updating";
  if (context.focusActive) return "focus";
  if (needsNoteFirmware(context)) return "firmware";
  return context.connected ? "ready" : "offline";
}

export function canSendQuickNote(draft: Note, context: QuickNoteContext): boolean {
  return (
    context.connected &&
    context.supportsNotes &&
    !context.updating &&
    !context.focusActive &&
    !context.isSending &&
    !context.isRestoring &&
    quickNoteSendState(draft, context) !== "tooLong" &&
    !isNoteEmpty(draft)
  );
}

// What the main window's note store offers the quick note.
export interface QuickNoteHost {
  state: ObservableStore<{ quickDraft: Note; isSending: boolean; isRestoringNote: boolean; lastSentAt: number | null }>;
  setQuickDraft(note: Note): void;
  // An empty quick draft becomes a new one; the store's messages are cleared.
  prepareQuickNote(): void;
  saveQuickNote(): Note | null;
  sendQuickNote(): Promise<void>;
  // A non-empty quick draft becomes a saved note.
  persistQuickDraftIfNeeded(): void;
  supportsNotes(): boolean;
}

// Sends the quick draft through the note store; true only when it reached the display (the
// store's time of the last send moved). A failure is the store's to tell, not thrown on.
export async function sendQuickDraft(
  notes: { getState(): { lastSentAt: number | null } },
  sendQuickNote: () => Promise<void>,
): Promise<boolean> {
  const before = notes.getState().lastSentAt;
  try {
    await sendQuickNote();
  } catch {
    // the store keeps its own message
  }
  return notes.getState().lastSentAt !== before;
}
