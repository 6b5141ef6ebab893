// A note store for tests: documents in memory, a scripted device that records what it was
// asked to do, English texts and a clock the test moves.
import { translate } from "../../shared/texts/textTable";
import { isTextKey } from "../../shared/texts/textTable";
import { newEmptyNote, type Note } from "../../shared/notes/note";
import type { NoteDevice, NoteOutcome } from "./noteContext";
import { createNoteStore } from "./noteStore";

export class MemoryNoteDocuments {
  readonly texts = new Map<string, string>();
  saves = 0;
  load<T>(key: string, fallback: () => T, validate: (value: unknown) => T = (value) => value as T): T {
    const text = this.texts.get(key);
    if (text === undefined) return fallback();
    return validate(JSON.parse(text));
  }
  save(key: string, value: unknown): void {
    this.saves += 1;
    this.texts.set(key, JSON.stringify(value));
  }
}

export interface DeviceCall {
  kind: "sync" | "cache" | "clear";
  ids: string[];
  shown?: string;
}

// Answers with `outcome` (or throws it when it is an Error), or waits for `hold` when set.
export class FakeNoteDevice implements NoteDevice {
  isConnected = true;
  isPractice = false;
  hold = false;
  version = 7;
  connection = 1;
  outcome: NoteOutcome | Error = { kind: "success", id: "ok" };
  pending: Promise<NoteOutcome> | null = null;
  updateChecks = 0;
  readonly calls: DeviceCall[] = [];

  connected = () => this.isConnected;
  practice = () => this.isPractice;
  updateHold = () => this.hold;
  protocolVersion = () => this.version;
  connectionId = () => this.connection;
  checkForUpdate = () => {
    this.updateChecks += 1;
  };

  private answer(call: DeviceCall): Promise<NoteOutcome> {
    this.calls.push(call);
    if (this.pending) return this.pending;
    return this.outcome instanceof Error ? Promise.reject(this.outcome) : Promise.resolve(this.outcome);
  }

  syncNotesToDevice = (list: Note[], shown: Note) =>
    this.answer({ kind: "sync", ids: list.map((note) => note.id), shown: shown.id });
  cacheNotesForTouch = (list: Note[]) => this.answer({ kind: "cache", ids: list.map((note) => note.id) });
  clearNoteFromDevice = () => this.answer({ kind: "clear", ids: [] });
}

export function makeNoteStore(options: { stored?: unknown; now?: number } = {}) {
  const documents = new MemoryNoteDocuments();
  if (options.stored !== undefined) documents.texts.set("qorvex.native.notes.v1", JSON.stringify(options.stored));
  const device = new FakeNoteDevice();
  const world = { focus: false, now: options.now ?? 1_000_000 };
  let ids = 0;
  const notes = createNoteStore({
    documents,
    device,
    focusActive: () => world.focus,
    language: () => "en",
    translate: (key, ...args) => translate("en", key, ...args),
    reasonText: (reason) => (isTextKey(`notes.reason.${reason}`) ? translate("en", `notes.reason.${reason}`) : reason),
    now: () => world.now,
    newId: () => `id-${++ids}`,
  });
  notes.init();
  return { notes, documents, device, world };
}

export function savedNote(id: string, fields: Partial<Note> = {}): Note {
  return { ...newEmptyNote(100, id), body: `Body of ${id}`, title: id, ...fields };
}
