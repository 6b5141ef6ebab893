// The front end's gateway to the program's key-value documents. Every document is loaded
// once at start (the journal once the first screen is drawn, and the sources' own files of a
// journal that reads only once the window is up);
// reads come from memory afterwards, and each change goes back through a per-key write queue
// that retries, so callers never wait for the disk.
import { call } from "./bridge";
import { cutText, logDiagnostic } from "./diagnostics";
import { loadDocuments } from "./documentLoad";
import { pageGarbage } from "./garbage";
import { nextTask } from "./nextTask";
import { flatText, flatTextSoon, PieceText, readsAsSoon, sameText, type DocText } from "./pieceText";
import { textDigest } from "./textDigest";
import { editsSize, pieceEdits, stringPieceEdits, textEdits, type TextEdit } from "./textEdits";
import { WrittenText } from "./writtenText";

// Pauses between the attempts of one write; their number bounds the attempts (at most 6).
export const writeRetryDelays: readonly number[] = [150, 500, 1500, 4000, 10000];

// A document at least this long is written by sending the places where it changed, when
// those are a small part of it; a shorter one is sent whole.
const patchFrom = 65536;

const digestDelayMs = 3000;

// The new text each step of a rewrite (see `rewrite`) carries, at most. Each step writes the
// whole file on disk (and a source's journal with it), so larger steps write less, and a
// change made meanwhile waits for the last step; but a step's page time is its messages (some
// 20 ms for 256K and its escaped copy in the journal's on a quiet machine), which must not
// hold the page. A step of a shorter text is an eighth of it, so that its edits are sent as edits.
const rewriteStepMax = 1 << 18;

export function rewriteStepSize(textLength: number): number {
  return Math.min(rewriteStepMax, Math.ceil(textLength / 8));
}

// The moments journal mirrors a few source documents. It is plugged in by the feature that
// owns it and sees every save and removal of those sources before the client acts.
export interface DocumentJournal {
  // The key of the journal's own document. The start reads a source from the journal, so a
  // source's write is sent only once the journal's write that holds the change has ended.
  readonly documentKey: string;
  isSource(key: string): boolean;
  // The text a read of the source key gives (the journal's copy), or undefined for none.
  sourceText(key: string): DocText | undefined;
  // Runs before a source key is put; false ends the save without writing the key.
  beforeSave(key: string, text: DocText, focusSessionId?: string): boolean;
  // Runs before a source key is dropped; false ends the removal there.
  beforeRemove(key: string): boolean;
  // True when the stored journal reads, so that reading a source needs nothing else.
  servesSources?(): boolean;
  // The source's text `before` is now held as the same text in pieces; see `adopt`.
  adoptSource?(key: string, before: string, after: PieceText): Promise<void>;
  // The journal's copy of the source, `from`, is now `to`, another text of the same value;
  // false when the copy is not `from` (the rewrite then stops). See `rewrite`.
  rewriteSource?(key: string, from: PieceText, to: PieceText): boolean;
  // The rewrite of the source has written its last step, `text`; what the journal kept to write
  // the steps may go.
  rewriteEnded?(key: string, text: PieceText): void;
}

export type LoadResult<T> = { ok: true; value: T } | { ok: false };

export interface DocumentClientOptions {
  sleep?: (ms: number) => Promise<void>;
  now?: () => number;
}

function realSleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function identity<T>(value: unknown): T {
  return value as T;
}

export class KvDocumentClient {
  private readonly docs = new Map<string, DocText>();
  private readonly writes = new Map<string, Promise<void>>();
  private readonly queued = new Set<string>();
  private readonly failing = new Set<string>();
  // Saves whose text is made later; see saveSoon.
  private readonly pending = new Map<string, (() => DocText) | DocText>();
  private pendingTimer: ReturnType<typeof setTimeout> | null = null;
  // Keys being rewritten; see `rewrite`.
  private readonly rewriting = new Set<string>();
  // The writes of other keys that must have ended before a key's text is sent; see `writeFirst`.
  private readonly firstWrites = new Map<string, Array<Promise<void>>>();
  // Sources whose own text, as loaded, was checked against the journal's copy; see `readText`.
  private readonly checkedSources = new Set<string>();
  // What each key holds on disk, as the base of the next write's edits.
  private readonly written = new Map<string, WrittenText>();
  private journal: DocumentJournal | null = null;
  private readOnlyMode = false;
  private readonly readOnlyListeners = new Set<() => void>();
  private loading: Promise<void> | null = null;
  // Keys the first load left out, until `readLater` has read them; see `begin`.
  private readonly unread = new Set<string>();
  // Unread keys saved or removed meanwhile: their text as read is only the base of the next write.
  private readonly changedUnread = new Set<string>();
  private readingLater: Promise<void> | null = null;
  // Keys the first load left out to be read by `init`, and that read; see `begin`.
  private readonly next = new Set<string>();
  private readingNext: Promise<void> | null = null;
  private readonly sleep: (ms: number) => Promise<void>;
  private readonly now: () => number;

  constructor(options: DocumentClientOptions = {}) {
    this.sleep = options.sleep ?? realSleep;
    this.now = options.now ?? Date.now;
  }

  // True once the initial load gave up: the page then works in memory and writes nothing.
  get readOnly(): boolean {
    return this.readOnlyMode;
  }

  // Calls `listener` when the client goes read-only, which a late read can do after the page
  // is drawn; returns the call that stops it.
  subscribeReadOnly = (listener: () => void): (() => void) => {
    this.readOnlyListeners.add(listener);
    return () => {
      this.readOnlyListeners.delete(listener);
    };
  };

  attachJournal(journal: DocumentJournal): void {
    this.journal = journal;
  }

  // Starts the first load, which leaves out the documents named in `later` when a journal
  // answers for them: the sources' own files, a copy of what the journal holds (megabytes for
  // a long task list), read by `readLater` once the window is up. It leaves out those named in
  // `next` too (the journal itself, megabytes as well), which `init` reads, so that the first
  // screen can be drawn before them. Only the first call counts.
  begin(later: readonly string[] = [], next: readonly string[] = []): Promise<void> {
    this.loading ??= this.loadFirst(later, next);
    return this.loading;
  }

  // Resolves once every read the stores make can be answered, and never rejects: after the
  // first load and the documents `begin` named to read next, and after the documents it left
  // for later too, unless the journal attached by then answers for every one of them.
  async init(): Promise<void> {
    await this.begin();
    await this.nextRead();
    if (this.unread.size === 0) return;
    const journal = this.journal;
    const served = journal !== null && [...this.unread].every((key) => journal.isSource(key)) && journal.servesSources?.() === true;
    if (!served) await this.readLater();
  }

  private async loadFirst(later: readonly string[], next: readonly string[]): Promise<void> {
    const loaded = await loadDocuments({ except: [...later, ...next] }, this.sleep);
    if (!loaded.ok) {
      this.goReadOnly(loaded.error);
      return;
    }
    for (const key of later) this.unread.add(key);
    for (const key of next) {
      this.unread.add(key);
      this.next.add(key);
    }
    for (const [key, text] of Object.entries(loaded.texts)) {
      this.docs.set(key, text);
      this.written.set(key, new WrittenText(text));
    }
    this.readOnlyMode = false;
    this.prepareDigests();
  }

  private goReadOnly(error: unknown): void {
    this.readOnlyMode = true;
    logDiagnostic("storage.read-only", { error: cutText(String(error), 200) });
    for (const listener of this.readOnlyListeners) listener();
  }

  // True while a document the first load left out has not been read: nothing may be read from
  // it yet, as its text is not known.
  awaitsRead(key: string): boolean {
    return this.unread.has(key);
  }

  // Reads the documents the first load left out to be read next; a failure makes the client
  // read-only, as a failed first load does.
  private async readNext(): Promise<void> {
    if (this.next.size === 0 || this.readOnlyMode) return;
    const keys = [...this.next];
    this.next.clear();
    await this.loadLater(keys);
  }

  // Reads the documents the first load left out; resolves when they are in or the tries gave
  // up (the client then writes nothing more, as after a first load that failed). A write of
  // one of them waits for this, so that its own file is kept as a backup first where it must
  // be, and a save made meanwhile is never replaced by the text read.
  readLater(): Promise<void> {
    this.readingLater ??= this.nextRead().then(() => (this.unread.size === 0 ? undefined : this.loadLater([...this.unread])));
    return this.readingLater;
  }

  private nextRead(): Promise<void> {
    this.readingNext ??= this.readNext();
    return this.readingNext;
  }

  private async loadLater(keys: string[]): Promise<void> {
    const copies = await this.copyDigests(keys);
    const known = Object.fromEntries([...copies].map(([key, copy]) => [key, copy.digest]));
    const loaded = await loadDocuments({ only: keys, known }, this.sleep);
    for (const key of keys) this.unread.delete(key);
    if (!loaded.ok) {
      this.goReadOnly(loaded.error);
      return;
    }
    for (const key of keys) {
      const held = loaded.held.has(key) ? copies.get(key) : undefined;
      const own = held?.text ?? loaded.texts[key];
      if (own === undefined) continue;
      this.written.set(key, new WrittenText(own, held?.digest));
      const changed = this.changedUnread.has(key);
      if (!changed) this.docs.set(key, own);
      if (!this.journal?.isSource(key)) continue;
      // The checks a source's first read would have made, against the journal's copy now.
      const copy = this.journal.sourceText(key);
      this.checkedSources.add(key);
      this.keepUnreadSource(key, own, copy);
      if (!changed) this.holdOnce(key, copy);
    }
    for (const key of keys) this.changedUnread.delete(key);
    this.prepareDigests();
  }

  // The journal's copies of the sources among `keys`, with their digests: a source's own file
  // is most often that very text (megabytes for a long task list), which the program then
  // does not send again only to be compared here.
  private async copyDigests(keys: readonly string[]): Promise<Map<string, { text: DocText; digest: string }>> {
    const copies = new Map<string, { text: DocText; digest: string }>();
    const journal = this.journal;
    if (journal === null || this.readOnlyMode || this.unread.has(journal.documentKey) || journal.servesSources?.() !== true) return copies;
    for (const key of keys) {
      const text = journal.isSource(key) ? journal.sourceText(key) : undefined;
      if (text !== undefined) copies.set(key, { text, digest: await textDigest(text) });
    }
    return copies;
  }

  // The digests of the long documents, made once the start is over, so that the first change
  // of one does not wait for its digest.
  private prepareDigests(): void {
    const isLong = (written: WrittenText) => written.text.length >= patchFrom;
    if (![...this.written.values()].some(isLong)) return;
    setTimeout(() => {
      for (const written of this.written.values()) if (isLong(written)) void written.digest();
    }, digestDelayMs);
  }

  // The in-memory text of a key, as stored; undefined when there is none. A save still to be
  // made by saveSoon is not in it: the journal reads the stored texts through here while it
  // folds in a save, and must not be handed another save in the middle of it.
  text(key: string): string | undefined {
    const text = this.docs.get(key);
    return text === undefined ? undefined : flatText(text);
  }

  // The same as held, maybe in pieces.
  stored(key: string): DocText | undefined {
    return this.docs.get(key);
  }

  // The text a load of the key reads: a source's through the journal.
  readText(key: string): DocText | undefined {
    this.settle(key);
    if (!this.journal?.isSource(key)) return this.docs.get(key);
    const copy = this.journal.sourceText(key);
    // A source's own file not read yet is checked when it is (see loadLater).
    if (this.unread.has(key)) return copy;
    if (!this.checkedSources.has(key)) {
      this.checkedSources.add(key);
      this.keepUnreadSource(key, this.docs.get(key), copy);
    }
    this.holdOnce(key, copy);
    return copy;
  }

  // A source's own file that is not the journal's copy and is not even JSON (cut short, or
  // damaged) is read by nobody, and the next save replaces it: it is kept under a backup key
  // first, as any document that does not read is. An older but sound text (the journal's
  // write landed, the source's did not) is simply replaced.
  private keepUnreadSource(key: string, own: DocText | undefined, copy: DocText | undefined): void {
    if (typeof own !== "string" || own === copy || sameText(own, copy)) return;
    try {
      JSON.parse(own);
    } catch {
      this.keepBackup(key, own);
    }
  }

  // A source as loaded from disk and the journal's copy of it are most often one text held
  // twice, megabytes for a long task list: the loaded one is let go.
  private holdOnce(key: string, copy: DocText | undefined): void {
    const own = this.docs.get(key);
    if (typeof copy !== "string" || typeof own !== "string" || own !== copy) return;
    this.docs.set(key, copy);
    const written = this.written.get(key);
    if (written !== undefined && written.text === copy) this.written.set(key, written.heldAs(copy));
  }

  backupKey(key: string): string {
    return `${key}.backup.${Math.floor(this.now() / 1000)}`;
  }

  // The stored value checked by `validate`, or the fallback's value. A document that does
  // not parse or is refused is kept under a backup key before the fallback takes its place.
  load<T>(key: string, fallback: () => T, validate: (value: unknown) => T = identity): T {
    const text = this.readText(key);
    if (text === undefined) return fallback();
    try {
      return validate(JSON.parse(flatText(text)));
    } catch {
      this.keepBackup(key, text);
      return fallback();
    }
  }

  // Keeps a text that did not read under the key's backup key. The key itself is replaced
  // only once the backup's write has ended, so no moment exists in which neither is on disk.
  private keepBackup(key: string, text: DocText): void {
    const backup = this.backupKey(key);
    this.put(backup, text);
    this.writeFirst(key, backup);
  }

  loadResult<T>(key: string, fallback: T, validate: (value: unknown) => T = identity): LoadResult<T> {
    const text = this.readText(key);
    if (text === undefined) return { ok: true, value: fallback };
    try {
      return { ok: true, value: validate(JSON.parse(flatText(text))) };
    } catch {
      return { ok: false };
    }
  }

  save(key: string, value: unknown, focusSessionId?: string): void {
    this.saveText(key, JSON.stringify(value) ?? "null", focusSessionId);
  }

  // Saves a value's JSON text made by the caller.
  saveText(key: string, text: DocText, focusSessionId?: string): void {
    this.pending.delete(key);
    if (this.journal?.isSource(key)) {
      if (!this.journal.beforeSave(key, text, focusSessionId)) return;
      this.writeFirst(key, this.journal.documentKey);
    }
    this.put(key, text);
  }

  // Saves the text `make` gives, made once the current task of the page has ended, or
  // sooner when the key is read or the writes are flushed. A later save of the key before
  // then replaces it, so a burst of changes is serialised and written once; nothing is lost,
  // as a load of the key and a flush make the newest text first.
  saveSoon(key: string, make: () => DocText): void {
    this.pending.set(key, make);
    this.pendingTimer ??= setTimeout(() => this.settleStep(), 0);
  }

  // One step in each task of the page: a text is made in one step and saved (the journal
  // folding it in) in the next, so that with long documents neither holds the page for both.
  private settleStep(): void {
    this.pendingTimer = null;
    const next = this.pending.entries().next().value;
    if (next === undefined) return;
    const [key, pending] = next;
    if (typeof pending === "function") this.pending.set(key, pending());
    else this.saveText(key, pending);
    this.settleLater();
  }

  private settleLater(): void {
    if (this.pending.size > 0) this.pendingTimer ??= setTimeout(() => this.settleStep(), 0);
  }

  private settle(key: string): void {
    const pending = this.pending.get(key);
    if (pending !== undefined) this.saveText(key, typeof pending === "function" ? pending() : pending);
  }

  private settleAll(): void {
    for (const key of [...this.pending.keys()]) this.settle(key);
  }

  // Removing a document that is not there changes nothing, the journal included.
  remove(key: string): void {
    const hadPending = this.pending.delete(key);
    if (!hadPending && !this.docs.has(key) && this.readText(key) === undefined) return;
    if (this.journal?.isSource(key)) {
      if (!this.journal.beforeRemove(key)) return;
      this.writeFirst(key, this.journal.documentKey);
    }
    this.drop(key);
  }

  put(key: string, text: DocText): void {
    if (this.unread.has(key)) this.changedUnread.add(key);
    this.docs.set(key, text);
    this.schedule(key);
  }

  // Holds a document loaded as one string (or held in other pieces) as the same text in these
  // pieces, so that its next change is found and written piece by piece; `taken` runs at the
  // moment it is. The two are compared in slices first. Nothing changes when the key holds
  // another text by then, or a save of it is still to be made; true when the pieces were
  // taken, once a source's copy in the journal is held so too where it can be.
  async adopt(key: string, pieces: PieceText, taken?: () => void): Promise<boolean> {
    if (this.unread.has(key)) await this.readLater();
    const own = this.docs.get(key);
    if (own === undefined || !(await readsAsSoon(await flatTextSoon(own), pieces))) return false;
    if (this.docs.get(key) !== own || this.pending.has(key)) return false;
    this.docs.set(key, pieces);
    const written = this.written.get(key);
    if (written?.text === own) this.written.set(key, written.heldAs(pieces));
    taken?.();
    if (typeof own === "string" && this.journal?.isSource(key)) await this.journal.adoptSource?.(key, own, pieces);
    return true;
  }

  // Turns a document held in pieces into another text of the same value (an older version's
  // text into this version's, a batch of records at a time), writing each of `steps` as the
  // edits of the one before once that one's write has ended: no message, and no task of the
  // page, carries the whole text. Each step must read as the same value, since a kill may
  // leave any of them on disk. A source's copy in the journal goes the same way, written
  // first. A save or a removal of the key meanwhile ends the rewrite once the step being
  // written has ended; the saver makes its text from the step it finds, if it is to be written
  // as its own edits (the rewrite then goes on from it, by the saver's leave). True when
  // every step was written.
  async rewrite(key: string, from: PieceText, steps: Iterable<PieceText>): Promise<boolean> {
    if (this.rewriting.has(key)) return false;
    this.rewriting.add(key);
    // The steps' texts and messages are garbage once written, megabytes of it: collected once
    // the rewrite is over, not between its steps.
    const thrown = pageGarbage().begin();
    let last = from;
    try {
      for (const step of steps) {
        if (this.readOnlyMode || this.docs.get(key) !== last) return false;
        if (this.journal?.isSource(key)) {
          if (this.journal.rewriteSource?.(key, last, step) !== true) return false;
          this.writeFirst(key, this.journal.documentKey);
        }
        this.put(key, step);
        last = step;
        await this.writes.get(key)?.catch(() => undefined);
      }
      // The last step's pieces are made once the steps are over, in a task of their own,
      // rather than by the next change, which is compared with them. The journal's are not:
      // its next text is made by the edits of what changed.
      await nextTask();
      const text = this.docs.get(key);
      if (text instanceof PieceText) text.makePieces();
      if (text !== last) return false;
      if (this.journal?.isSource(key)) this.journal.rewriteEnded?.(key, last);
      return true;
    } finally {
      this.rewriting.delete(key);
      thrown();
    }
  }

  drop(key: string): void {
    if (this.unread.has(key)) this.changedUnread.add(key);
    this.docs.delete(key);
    this.schedule(key);
  }

  // Resolves when the writes scheduled so far have ended, however they ended.
  async flush(): Promise<void> {
    this.settleAll();
    await Promise.all([...this.writes.values()].map((chain) => chain.catch(() => undefined)));
  }

  schedule(key: string): void {
    // A write that has not begun sends the newest text anyway.
    if (this.readOnlyMode || this.queued.has(key)) return;
    this.queued.add(key);
    const previous = (this.writes.get(key) ?? Promise.resolve()).catch(() => undefined);
    const chain: Promise<void> = previous
      .then(() => this.sync(key))
      .finally(() => {
        if (this.writes.get(key) === chain) this.writes.delete(key);
      });
    this.writes.set(key, chain);
  }

  // The key's next text is sent only once the write `first` has now queued or running has
  // ended, however it ended: that write holds what the start must find before this key's
  // text (a backup, or the journal's copy of a source's change).
  private writeFirst(key: string, first: string): void {
    const write = this.writes.get(first);
    if (write === undefined) return;
    const waits = this.firstWrites.get(key) ?? [];
    waits.push(write.catch(() => undefined));
    this.firstWrites.set(key, waits);
  }

  // Waits for the writes that must end before the key's current text is sent, those of saves
  // made while waiting included.
  private async awaitFirstWrites(key: string): Promise<void> {
    for (let waits = this.firstWrites.get(key); waits !== undefined; waits = this.firstWrites.get(key)) {
      this.firstWrites.delete(key);
      await Promise.all(waits);
    }
  }

  async sync(key: string): Promise<void> {
    this.queued.delete(key);
    if (this.unread.has(key)) {
      await this.readLater();
      // Gone read-only, or a save made meanwhile has queued a write that sends the newest text.
      if (this.readOnlyMode || this.queued.has(key)) return;
    }
    for (let attempt = 0; ; attempt += 1) {
      if (this.firstWrites.has(key)) {
        await this.awaitFirstWrites(key);
        // A save made meanwhile has queued a write of its own, which sends the newest text.
        if (this.queued.has(key)) return;
      }
      const text = this.docs.get(key);
      try {
        if (text === undefined) {
          await call("kv_remove", { key });
          this.written.delete(key);
        } else {
          await this.write(key, text);
          if (text instanceof PieceText) text.forgetDerivation();
        }
        const wasFailing = this.failing.delete(key);
        if (wasFailing && attempt > 0) logDiagnostic("storage.recovered", { key, attempts: attempt + 1 });
        return;
      } catch (error) {
        this.failing.add(key);
        if (attempt === 0) console.error(`Qorvex could not persist ${key}`, error);
        logDiagnostic("storage.write-failed", {
          key,
          attempt: attempt + 1,
          error: cutText(String(error), 200),
        });
      }
      if (attempt >= writeRetryDelays.length || this.queued.has(key)) return;
      await this.sleep(writeRetryDelays[attempt]);
      if (this.queued.has(key)) return;
    }
  }

  // A long document changed in a few places is written by sending those places, which the
  // program applies only to the very text this client last knew on disk (it checks the
  // digest); anything else, a refused edit included, sends the whole text.
  private async write(key: string, text: DocText): Promise<void> {
    const base = this.written.get(key);
    if (base !== undefined && text.length >= patchFrom) {
      // Edits of more than a quarter of the text are not worth sending: it is sent whole.
      const limit = text.length / 4;
      const edits = await this.editsOf(base.text, text, limit);
      const digest = edits !== null && editsSize(edits) < limit ? await base.digest() : null;
      if (edits !== null && digest !== null) {
        try {
          const answer = await call("kv_patch", { key, base: digest, edits });
          this.written.set(key, new WrittenText(text, typeof answer?.digest === "string" ? answer.digest : undefined));
          return;
        } catch {
          // the text on disk is not the one the edits were made for; it is replaced whole
        }
      }
    }
    this.written.delete(key);
    // Made in the task that sends it, so that documents are sent whole in the order they were saved.
    const value = flatText(text);
    await call("kv_set", { key, value });
    const written = new WrittenText(text, null, value);
    this.written.set(key, written);
    // The next change is checked against this text's digest: made now from the text just sent,
    // not from its pieces when the person makes that change.
    if (text.length >= patchFrom) void written.digest();
  }

  private async editsOf(before: DocText, after: DocText, limit: number): Promise<TextEdit[] | null> {
    // A text made by known edits of the one on disk (a rewrite's step) sends those.
    const derived = after instanceof PieceText ? after.derivedFrom(before) : null;
    if (derived !== null) return derived.edits;
    if (before instanceof PieceText && after instanceof PieceText) return pieceEdits(before, after, limit);
    // Finding the edits of a long text is a task of its own, not a part of the one that saved it.
    await nextTask();
    if (typeof before === "string" && after instanceof PieceText) return stringPieceEdits(before, after, limit);
    return textEdits(flatText(before), flatText(after));
  }
}

// The one client of the main window, shared by every store.
export const documents = new KvDocumentClient();
