// The device payloads of notes and moment cards are built by the productivity features that
// own notes and moments; they plug their encoders into the session. Until they have, a note
// or moment operation fails before anything is sent.

// The result of a note exchange; `reason` is "timeout", "firmware_update", "unexpected_ack",
// "unexpected_response" or the device's own reason.
export type NoteResult = { kind: "success"; id: string } | { kind: "focusActive" } | { kind: "error"; reason: string };

export interface EncodedNote {
  // The note's id in lower case, as the payload carries it; acknowledgements name it.
  id: string;
  // Base64url of the note's JSON payload, without padding.
  payload: string;
}

export interface ContentEncoders {
  // Throws for a note the device cannot show (an empty body).
  encodeNote(note: unknown): EncodedNote;
  // The whole moment show line; throws "invalid" or "tooLong" before anything is sent.
  encodeMomentShow(moment: unknown, token: string): string;
  // The moment state of a reply; throws "stale" or "rejected:" and the state.
  parseMomentStatus(reply: string | null, token: string): string;
}

function missing(): never {
  throw new Error("unsupported");
}

export const missingEncoders: ContentEncoders = {
  encodeNote: missing,
  encodeMomentShow: missing,
  parseMomentStatus: missing,
};
