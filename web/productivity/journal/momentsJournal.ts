// The journal's hooks in the document client. While the stored journal reads, it is the
// authority for the texts of its five sources: a store saving a source goes through
// `beforeSave`, which folds the change in and writes the journal before the source itself.
// A journal that does not read is never written or removed: it may hold the only copy of
// years of history, and someone may still mend it.
import { documents as mainDocuments, type DocumentJournal } from "../../core/documents";
import { JsonPieces } from "./jsonPieces";
import { flatText, PieceText, sameText, type DocText } from "../../core/pieceText";
import type { Instant } from "../../shared/day/calendarMath";
import type { FocusSession } from "../focus/public";
import { applyHistorySource, type FoldContext } from "./historyFold";
import { prepareTaskFold } from "./taskFold";
import {
  copyJournal,
  emptyJournal,
  FOCUS_ACTIVE_SOURCE,
  FOCUS_HISTORY_SOURCE,
  HABIT_CONFIGURATIONS_SOURCE,
  HABITS_SOURCE,
  isJournalSource,
  JOURNAL_SOURCES,
  MOMENTS_HISTORY_DOCUMENT,
  nextRevision,
  TASKS_SOURCE,
  validateJournal,
  type Milestone,
  type MomentsHistory,
} from "./momentsHistory";

// What the journal needs of the document client: the raw texts and the write queue.
export interface JournalDocuments {
  stored(key: string): DocText | undefined;
  put(key: string, text: DocText): void;
  drop(key: string): void;
  adopt(key: string, pieces: PieceText, taken?: () => void): Promise<boolean>;
  // True while the key's document is still to be read.
  awaitsRead?(key: string): boolean;
}

// The lists of records an older version may have written in another form.
const recordLists = ["focus", "taskEvents", "habitDays"] as const;

export interface MomentsJournalOptions {
  now?: () => Instant;
  newId?: () => string;
}

export class MomentsJournal implements DocumentJournal {
  readonly documentKey = MOMENTS_HISTORY_DOCUMENT;
  private cached: { text: DocText; value: MomentsHistory } | null = null;
  // The journal's text is held in pieces, so that a change of one task or session makes and
  // writes only its own piece of a text of megabytes.
  private readonly pieces = new JsonPieces();
  private failed = false;
  private readonly clock: () => Instant;
  private readonly newId: () => string;

  constructor(
    private readonly documents: JournalDocuments,
    options: MomentsJournalOptions = {},
  ) {
    this.clock = options.now ?? Date.now;
    this.newId = options.newId ?? (() => crypto.randomUUID());
  }

  // True while the stored journal cannot be read.
  get momentsLoadFailed(): boolean {
    return this.failed;
  }

  isSource(key: string): boolean {
    return isJournalSource(key);
  }

  private context(now: Instant): FoldContext {
    return { now, newId: this.newId };
  }

  momentsHistory(now: Instant = this.clock()): MomentsHistory {
    // Read before its document is, the journal would be built anew from no sources, and
    // written over the one on disk.
    if (this.documents.awaitsRead?.(MOMENTS_HISTORY_DOCUMENT) === true) {
      throw new Error("the moments journal is used before its document is read");
    }
    const text = this.documents.stored(MOMENTS_HISTORY_DOCUMENT);
    if (text !== undefined && this.cached?.text === text) {
      this.failed = false;
      return this.cached.value;
    }
    if (text !== undefined) {
      let journal: MomentsHistory | null = null;
      let parsed: unknown = null;
      try {
        parsed = JSON.parse(flatText(text));
        journal = validateJournal(parsed, now, this.newId);
      } catch {
        journal = null;
      }
      this.failed = journal === null;
      if (journal === null) return emptyJournal(now);
      this.cached = { text, value: journal };
      if (typeof text === "string") this.keepReadRecords(parsed, journal, now);
      return journal;
    }
    this.failed = false;
    return this.commit(this.rebuild(now));
  }

  // Records an older version wrote (a focus session of an older kind, a field since added)
  // are read into another form than their text. Written as this version's, every one of them
  // would be a change, and the first save of any source would send the journal whole: each is
  // written as the text it was read from instead, which reads as the same record, until it
  // changes. The journal's text is then also the one on disk, and is held in its pieces. A
  // record whose reading depends on the time or makes an id (one without its own) is written
  // as this version's: read again, it would be another record.
  private keepReadRecords(parsed: unknown, journal: MomentsHistory, now: Instant): void {
    if (typeof parsed !== "object" || parsed === null) return;
    for (const list of recordLists) {
      const read = (parsed as Record<string, unknown>)[list];
      const records: readonly object[] = journal[list];
      // Records that did not read are left out, and the rest can no longer be paired.
      if (!Array.isArray(read) || read.length !== records.length) continue;
      records.forEach((record, i) => {
        const text = JSON.stringify(read[i]);
        const own = JSON.stringify(record);
        if (text === own) return;
        const again = validateJournal({ schemaVersion: 1, startedAt: journal.startedAt, [list]: [read[i]] }, now + 1, () => `${own}:again`);
        if (JSON.stringify(again?.[list][0]) === own) this.pieces.keep(record, text);
      });
    }
  }

  // A journal built from the sources as they stand. Their focus sessions were credited to
  // their tasks before this journal existed (the tasks carry those seconds already), so they
  // count as applied: crediting them again would count each session twice.
  private rebuild(now: Instant): MomentsHistory {
    const journal = emptyJournal(now);
    for (const key of JOURNAL_SOURCES) {
      const text = this.documents.stored(key);
      if (text !== undefined) journal.sources[key] = text;
    }
    for (const key of JOURNAL_SOURCES) applyHistorySource(journal, key, undefined, this.context(now), true);
    journal.appliedFocusSessions = journal.focus
      .filter((session) => session.completed && session.kind === "focus")
      .map((session) => session.id);
    return journal;
  }

  // Writes the journal. Its text is made from the stored one by the edits of what changed,
  // when that one was made here: a change of one task or session walks only what changed.
  private commit(journal: MomentsHistory): MomentsHistory {
    const stored = this.documents.stored(MOMENTS_HISTORY_DOCUMENT);
    const text = stored instanceof PieceText && this.cached?.text === stored ? this.pieces.next(stored, journal) : this.pieces.text(journal);
    this.cached = { text, value: journal };
    this.documents.put(MOMENTS_HISTORY_DOCUMENT, text);
    return journal;
  }

  servesSources(): boolean {
    // An absent journal is built from the sources' own files, so it serves nothing by itself.
    if (this.documents.stored(MOMENTS_HISTORY_DOCUMENT) === undefined) return false;
    this.momentsHistory();
    return !this.failed;
  }

  sourceText(key: string): DocText | undefined {
    const journal = this.momentsHistory();
    if (this.failed) return this.documents.stored(key);
    return journal.sources[key];
  }

  // A source now held in pieces is held so here too, and the journal's own text with it when
  // the pieces give the stored text (as loaded, or as a save before this wrote it).
  async adoptSource(key: string, before: string, after: PieceText): Promise<void> {
    const cached = this.cached;
    if (cached === null || this.failed || this.documents.stored(MOMENTS_HISTORY_DOCUMENT) !== cached.text) return;
    if (!sameText(cached.value.sources[key], before)) return;
    // The same text in another form: the journal's value is otherwise never changed in place.
    cached.value.sources[key] = after;
    if (key === TASKS_SOURCE) prepareTaskFold(cached.value, this.context(this.clock()));
    await this.pieces.prepare(after);
    if (this.cached !== cached) return;
    const pieces = this.pieces.text(cached.value);
    await this.documents.adopt(MOMENTS_HISTORY_DOCUMENT, pieces, () => {
      if (this.cached === cached) cached.text = pieces;
    });
  }

  // The source's copy becomes another text of the same value: nothing is folded in and the
  // revision stays, as nothing the statistics show has changed.
  rewriteSource(key: string, from: PieceText, to: PieceText): boolean {
    const cached = this.cached;
    if (cached === null || this.failed || this.documents.stored(MOMENTS_HISTORY_DOCUMENT) !== cached.text) return false;
    if (cached.value.sources[key] !== from) return false;
    this.commit({ ...cached.value, sources: { ...cached.value.sources, [key]: to } });
    return true;
  }

  // Every step is written: the escaped forms of the older text's records go with them.
  rewriteEnded(key: string, text: PieceText): void {
    const cached = this.cached;
    if (cached !== null && cached.value.sources[key] === text) this.pieces.forgetEscapesBut(Object.values(cached.value.sources));
  }

  beforeSave(key: string, text: DocText, focusSessionId?: string): boolean {
    const now = this.clock();
    const current = this.momentsHistory(now);
    if (this.failed) return true;
    const journal = copyJournal(current);
    if (focusSessionId !== undefined) {
      if (journal.appliedFocusSessions.includes(focusSessionId)) return false;
      journal.appliedFocusSessions.push(focusSessionId);
    }
    const previous = journal.sources[key];
    if (sameText(previous, text)) return false;
    journal.sources[key] = text;
    applyHistorySource(journal, key, previous, this.context(now));
    journal.revision = nextRevision(journal.revision);
    this.commit(journal);
    return true;
  }

  beforeRemove(key: string): boolean {
    const current = this.momentsHistory();
    // A journal that does not read holds history nothing else keeps: it stays as it is, and
    // only the source goes.
    if (this.failed) return true;
    const journal = copyJournal(current);
    delete journal.sources[key];
    if (key === TASKS_SOURCE) journal.taskEvents = [];
    if (key === FOCUS_HISTORY_SOURCE) {
      journal.focus = [];
      journal.appliedFocusSessions = [];
    }
    if (key === HABITS_SOURCE || key === HABIT_CONFIGURATIONS_SOURCE) journal.habitDays = [];
    if (key !== FOCUS_ACTIVE_SOURCE) journal.milestones = {};
    journal.revision = nextRevision(journal.revision);
    this.commit(journal);
    return true;
  }

  // Records the first use of a milestone; false when it was used before or the journal
  // cannot be read. The revision stays: nothing the statistics show has changed.
  claimMilestone(key: Milestone, now: Instant = this.clock()): boolean {
    const current = this.momentsHistory(now);
    if (this.failed || Object.prototype.hasOwnProperty.call(current.milestones, key)) return false;
    const journal = copyJournal(current);
    journal.milestones[key] = now;
    this.commit(journal);
    return true;
  }

  hasAppliedFocusSession(sessionId: string): boolean {
    return this.momentsHistory().appliedFocusSessions.includes(sessionId);
  }

  focusSessions(): readonly FocusSession[] {
    return this.momentsHistory().focus;
  }
}

// The main window's journal, over the one document client.
export const momentsJournal = new MomentsJournal(mainDocuments);
