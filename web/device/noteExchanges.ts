// Notes on the device: one note shown or stored for the touch screen, the touch cache filled,
// a full sync, and the display cleared. Device-side refusals come back as a note result; a
// link that is gone throws "NOT_CONNECTED", and a failed request is thrown on.
import type { ContentEncoders, NoteResult } from "./contentEncoders";
import type { SessionLink } from "./sessionLink";
import { notConnectedError } from "./sessionLink";

// The device keeps this many notes for its touch screen.
export const DEVICE_NOTE_LIMIT = 12;

const noteReplies = ["QORVEX:NOTE_OK:", "QORVEX:NOTE_ERR:"];
const noteOk = "QORVEX:NOTE_OK:";
const noteErr = "QORVEX:NOTE_ERR:";
const firmwareUpdate: NoteResult = { kind: "error", reason: "firmware_update" };

const labels = { show: "QORVEX:NOTE_SHOW", store: "QORVEX:NOTE_STORE" } as const;

export function readNoteReply(reply: string | null, fallbackId: string): NoteResult {
  if (reply === null) return { kind: "error", reason: "timeout" };
  if (reply.startsWith(noteOk)) return { kind: "success", id: reply.slice(noteOk.length) || fallbackId };
  if (reply.startsWith(noteErr)) {
    const reason = reply.slice(noteErr.length);
    if (reason === "focus_active") return { kind: "focusActive" };
    return { kind: "error", reason: reason || "unknown" };
  }
  return { kind: "error", reason: "unexpected_response" };
}

function recordExchange(session: SessionLink, label: string, reply: string | null): void {
  session.patchDeviceSnapshot({
    mood: "normal",
    lastCommand: label,
    ...(reply === null ? {} : { lastResponse: reply }),
    queueDepth: 0,
  });
}

function acknowledged(result: NoteResult, noteId: string): NoteResult {
  if (result.kind === "success" && result.id !== noteId) return { kind: "error", reason: "unexpected_ack" };
  return result;
}

export async function noteExchange(
  session: SessionLink,
  encoders: ContentEncoders,
  note: unknown,
  kind: "show" | "store",
): Promise<NoteResult> {
  const connectionId = session.connectionId();
  const label = labels[kind];
  if (session.suspended()) {
    session.patchDeviceSnapshot({ lastCommand: `not sent: ${label}` });
    return firmwareUpdate;
  }
  if (!session.connected()) {
    session.patchDeviceSnapshot({ lastCommand: `not sent: ${label}` });
    throw notConnectedError();
  }
  const { id, payload } = encoders.encodeNote(note);
  const reply = await session.client.request(`${label}:${payload}`, noteReplies, {
    timeoutMs: 2200,
    expectedConnectionId: connectionId,
  });
  recordExchange(session, label, reply);
  return acknowledged(readNoteReply(reply, id), id);
}

// Stored last first, so the first note of the list ends up on top.
export async function cacheNotesForTouch(
  session: SessionLink,
  encoders: ContentEncoders,
  notes: readonly unknown[],
): Promise<NoteResult> {
  const connectionId = session.connectionId();
  const checkLink = () => {
    if (!session.sameLink(connectionId)) throw notConnectedError();
  };
  let last: NoteResult = { kind: "success", id: "cache" };
  for (const note of notes.slice(0, DEVICE_NOTE_LIMIT).reverse()) {
    checkLink();
    if (session.suspended()) return firmwareUpdate;
    last = await noteExchange(session, encoders, note, "store");
    if (last.kind !== "success") return last;
  }
  checkLink();
  return last;
}

export async function syncNotesToDevice(
  session: SessionLink,
  encoders: ContentEncoders,
  notes: readonly unknown[],
  current: unknown,
): Promise<NoteResult> {
  if (session.suspended()) {
    session.patchDeviceSnapshot({ lastCommand: "not sent: QORVEX:NOTES_SYNC" });
    return firmwareUpdate;
  }
  if (!session.connected()) throw notConnectedError();
  const listed = notes.slice(0, DEVICE_NOTE_LIMIT).map((note) => encoders.encodeNote(note));
  const shown = encoders.encodeNote(current);
  const { client } = session;
  let reply = await client.request("QORVEX:NOTES_RESET", ["QORVEX:NOTES_OK:", noteErr], { timeoutMs: 1200 });
  if (reply !== null && reply.startsWith("QORVEX:NOTES_OK:")) {
    let stored = true;
    for (const note of [...listed].reverse()) {
      reply = await client.request(`${labels.store}:${note.payload}`, noteReplies, { timeoutMs: 1200 });
      if (reply === null || !reply.startsWith(noteOk)) {
        stored = false;
        break;
      }
    }
    if (stored) reply = await client.request(`${labels.show}:${shown.payload}`, noteReplies, { timeoutMs: 1800 });
  }
  recordExchange(session, "QORVEX:NOTES_SYNC", reply);
  return readNoteReply(reply, shown.id);
}

export async function clearNoteFromDevice(session: SessionLink): Promise<NoteResult> {
  if (session.suspended()) return firmwareUpdate;
  if (!session.connected()) throw notConnectedError();
  const reply = await session.client.request("QORVEX:NOTE_CLEAR", noteReplies, { timeoutMs: 1600 });
  recordExchange(session, "QORVEX:NOTE_CLEAR", reply);
  return readNoteReply(reply, "clear");
}
