// The journal's hooks in the document client. While the stored journal reads, it is the
// authority for the texts of its five sources: a store saving a source goes through
// `beforeSave`, which folds the change in and writes the journal before the source itself.
// A journal that does not read is never written or removed: it may hold the only copy of
// years of history, and someone may still mend it.
import { documents as mainDocuments, type DocumentJournal } from "../../core/documents";
import { JsonPieces } from "./jsonPieces";
import { flatText, sameText, type DocText, type PieceText } from "../../core/pieceText";
import type { Instant } from "../../shared/day/calendarMath";
import type { FocusSession } from "../focus/public";
import { applyHistorySource, type FoldContext } from "./historyFold";
import { journalRewriteSteps, parsedLists, type ParsedLists } from "./olderJournal";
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
  rewrite(key: string, from: PieceText, steps: Iterable<PieceText>): Promise<boolean>;
}

// A journal text from this long on that is not this version's is rewritten as this version's
// once its sources are held in pieces (see olderJournal.ts); a shorter one is simply written whole.
const rewriteFrom = 1 << 20;
// About how much new text each step of that rewrite writes.
export const journalRewriteStep = 1 << 17;

export interface MomentsJournalOptions {
  now?: () => Instant;
  newId?: () => string;
}

export class MomentsJournal implements DocumentJournal {
  readonly documentKey = MOMENTS_HISTORY_DOCUMENT;
  private cached: { text: DocText; value: MomentsHistory } | null = null;
  // The lists of records of a long journal as parsed from its text on disk, while that text is
  // the one held: they give the texts an older version's records were read from.
  private parsed: ParsedLists | null = null;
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
      this.parsed = typeof text === "string" && text.length >= rewriteFrom ? parsedLists(parsed) : null;
      return journal;
    }
    this.failed = false;
    return this.commit(this.rebuild(now));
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

  private commit(journal: MomentsHistory): MomentsHistory {
    this.parsed = null;
    const text = this.pieces.text(journal);
    this.cached = { text, value: journal };
    this.documents.put(MOMENTS_HISTORY_DOCUMENT, text);
    return journal;
  }

  sourceText(key: string): DocText | undefined {
    const journal = this.momentsHistory();
    if (this.failed) return this.documents.stored(key);
    return journal.sources[key];
  }

  // A source now held in pieces is held so here too, and the journal's own text with it when
  // the pieces give the stored text.
  async adoptSource(key: string, before: string, after: PieceText): Promise<void> {
    const cached = this.cached;
    if (cached === null || this.failed || this.documents.stored(MOMENTS_HISTORY_DOCUMENT) !== cached.text) return;
    if (!sameText(cached.value.sources[key], before)) return;
    // The same text in another form: the journal's value is otherwise never changed in place.
    cached.value.sources[key] = after;
    if (typeof cached.text !== "string") return;
    await this.pieces.prepare(after);
    if (this.cached !== cached) return;
    const pieces = this.pieces.text(cached.value);
    const taken = await this.documents.adopt(MOMENTS_HISTORY_DOCUMENT, pieces, () => {
      if (this.cached === cached) cached.text = pieces;
    });
    if (!taken) await this.rewriteOlder(cached);
  }

  // A long journal whose records an older version wrote is rewritten as this version's text,
  // its value kept; a save of a source meanwhile ends the rewrite and is written as usual.
  private async rewriteOlder(cached: { text: DocText; value: MomentsHistory }): Promise<void> {
    const parsed = this.parsed;
    this.parsed = null;
    if (parsed === null || this.cached !== cached || typeof cached.text !== "string") return;
    const rewrite = await journalRewriteSteps(cached.value, parsed, this.pieces, journalRewriteStep);
    if (rewrite === null || this.cached !== cached) return;
    const taken = await this.documents.adopt(MOMENTS_HISTORY_DOCUMENT, rewrite.from, () => {
      if (this.cached === cached) cached.text = rewrite.from;
    });
    if (!taken || this.cached !== cached) return;
    // Each step is the journal's text from the moment it is put.
    const current = () => this.cached === cached;
    const steps = rewrite.steps;
    function* held(): Generator<PieceText> {
      for (const step of steps) {
        if (!current()) return;
        cached.text = step;
        yield step;
      }
    }
    await this.documents.rewrite(MOMENTS_HISTORY_DOCUMENT, rewrite.from, held());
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
