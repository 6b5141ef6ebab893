// The JSON text of a value, exactly as JSON.stringify gives it, held as pieces: each element
// of a list is a piece, and a document text inside the value (a PieceText, as the moments
// journal keeps the texts of its sources) is a string whose pieces are that text's pieces,
// escaped. A value changed in one place then gives a text that shares every other piece
// with the one before, and nothing of megabytes is copied or escaped again.
import { nextTask } from "../../core/nextTask";
import { isHighSurrogate, jsonStringBody as escapeJson, pieceString, PieceText, type DocText, type MadePiece, type Piece, type TextEdit } from "../../core/pieceText";
import { formEdits } from "../../core/textEdits";
import { sameEnds } from "../../core/sameEnds";

// A piece of a text inside the value, escaped each time it is read: the text's own piece is
// held anyway, and an escaped copy of every task would be megabytes more. It is read whole
// only when the whole document is (sent whole, or compared with its stored text once).
class EscapedPiece implements MadePiece {
  readonly length: number;

  constructor(private readonly of: Piece) {
    this.length = this.toString().length;
  }

  toString(): string {
    return escapeJson(pieceString(this.of));
  }
}

// Pieces shorter than this are escaped at once: keeping them as they read costs no more.
const SHORT_PIECE = 64;

const escapedPiece = (piece: Piece): Piece => (piece.length < SHORT_PIECE ? escapeJson(pieceString(piece)) : new EscapedPiece(piece));

// Strings from this long on are escaped once and the result kept while they are in use.
const LONG_STRING = 4096;
// A long string is held in parts of about this many units, so that no one piece of the text
// is megabytes: what reads or compares the text a slice at a time then pauses between slices.
const STRING_PART = 65536;

// The parts of a long string, never cut between the two halves of a character.
function stringParts(text: string): string[] {
  const parts: string[] = [];
  for (let at = 0; at < text.length; ) {
    let end = Math.min(text.length, at + STRING_PART);
    if (end < text.length && isHighSurrogate(text.charCodeAt(end - 1))) end -= 1;
    parts.push(text.slice(at, end));
    at = end;
  }
  return parts;
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  if (typeof value !== "object" || value === null) return false;
  const prototype = Object.getPrototypeOf(value) as unknown;
  return (prototype === Object.prototype || prototype === null) && typeof (value as { toJSON?: unknown }).toJSON !== "function";
}

// JSON.stringify leaves these out of an object and writes them as null in a list.
const isOmitted = (value: unknown) => value === undefined || typeof value === "function" || typeof value === "symbol";

// Where a value's text stands in a text made here: from `start` to `end`, and a plain object's
// members by key, so that a change of one member is found without walking the others.
interface Placed {
  readonly start: number;
  readonly end: number;
  readonly members?: ReadonlyMap<string, Placed>;
}

function shifted(placed: Placed, by: number): Placed {
  if (by === 0) return placed;
  const members = placed.members && new Map([...placed.members].map(([key, member]) => [key, shifted(member, by)]));
  return { start: placed.start + by, end: placed.end + by, members };
}

// The members JSON.stringify writes of a plain object, in its order.
const writtenEntries = (value: Record<string, unknown>) => Object.entries(value).filter(([, entry]) => !isOmitted(entry));

// What one document's texts share: the texts of records, the escaped forms of made pieces and
// of each source text's pieces, and what each text made here is the text of.
interface WriterMemory {
  readonly kept: WeakMap<object, string>;
  readonly records: WeakMap<object, string>;
  readonly escapedMade: WeakMap<object, Piece>;
  readonly escapedTexts: WeakMap<PieceText, readonly Piece[]>;
}

class PieceWriter {
  readonly out: Piece[] = [];
  readonly escaped = new Map<string, Piece>();
  // The same parts of a long string from one text to the next, so that they are compared and
  // escaped once; see `stringParts`.
  readonly parts = new Map<string, readonly string[]>();
  private at: number;

  constructor(
    private readonly memory: WriterMemory,
    private readonly partsBefore: ReadonlyMap<string, readonly string[]>,
    private readonly escapedBefore: ReadonlyMap<string, Piece>,
    at = 0,
  ) {
    this.at = at;
  }

  private partsOf(text: string): readonly string[] {
    const parts = this.partsBefore.get(text) ?? stringParts(text);
    this.parts.set(text, parts);
    return parts;
  }

  private push(piece: Piece): void {
    this.out.push(piece);
    this.at += piece.length;
  }

  // A made piece's escaped form is kept as long as the piece; a string's, from one text to the next.
  escape(piece: Piece): Piece {
    if (typeof piece !== "string") {
      let escaped = this.memory.escapedMade.get(piece);
      if (escaped === undefined) {
        escaped = escapedPiece(piece);
        this.memory.escapedMade.set(piece, escaped);
      }
      return escaped;
    }
    const escaped = this.escaped.get(piece) ?? this.escapedBefore.get(piece) ?? escapedPiece(piece);
    this.escaped.set(piece, escaped);
    return escaped;
  }

  // The escaped pieces of a text inside the value, as written last.
  escapedText(text: PieceText): readonly Piece[] {
    return this.memory.escapedTexts.get(text) ?? text.pieces.map((piece) => this.escape(piece));
  }

  private string(pieces: readonly Piece[]): Piece[] {
    this.push('"');
    const escaped = pieces.map((piece) => this.escape(piece));
    for (const piece of escaped) this.push(piece);
    this.push('"');
    return escaped;
  }

  value(value: unknown): Placed {
    const start = this.at;
    let members: Map<string, Placed> | undefined;
    if (value instanceof PieceText) this.memory.escapedTexts.set(value, this.string(value.pieces));
    else if (typeof value === "string" && value.length >= LONG_STRING) this.string(this.partsOf(value));
    else if (Array.isArray(value)) this.list(value);
    else if (isPlainObject(value)) members = this.object(value);
    else this.push(JSON.stringify(value) ?? "null");
    return { start, end: this.at, members };
  }

  // Each element is one piece with the comma before it, so that the pieces of a list differ
  // and two lists are matched element by element; a text is written as one.
  private list(values: readonly unknown[]): void {
    this.push("[");
    this.elements(values, 0);
    this.push("]");
  }

  // The elements `values` of a list, the first of them its element number `from`.
  elements(values: readonly unknown[], from: number): void {
    values.forEach((value, i) => {
      const comma = from + i > 0 ? "," : "";
      if (value instanceof PieceText || typeof value === "string") {
        if (comma) this.push(comma);
        this.value(value);
      } else if (typeof value === "object" && value !== null) {
        this.push(comma + this.record(value));
      } else {
        this.push(comma + (isOmitted(value) ? "null" : (JSON.stringify(value) ?? "null")));
      }
    });
  }

  // A record's text is made once: a record is never changed in place, a changed one is a new
  // value, and a year of them is more than one change may write again.
  record(value: object): string {
    let text = this.memory.kept.get(value) ?? this.memory.records.get(value);
    if (text === undefined) {
      text = JSON.stringify(value) ?? "null";
      this.memory.records.set(value, text);
    }
    return text;
  }

  // Members of an object written between others: a comma before each when members come
  // before them, and one after the last when members follow. Where each stands goes to `placed`.
  members(entries: ReadonlyArray<[string, unknown]>, preceded: boolean, followed: boolean, placed: Map<string, Placed>): void {
    entries.forEach(([key, entry], i) => {
      this.push(`${preceded || i > 0 ? "," : ""}${JSON.stringify(key)}:`);
      placed.set(key, this.value(entry));
    });
    if (followed && (preceded || entries.length > 0)) this.push(",");
  }

  private object(value: Record<string, unknown>): Map<string, Placed> {
    const members = new Map<string, Placed>();
    let separator = "{";
    for (const [key, entry] of writtenEntries(value)) {
      this.push(`${separator}${JSON.stringify(key)}:`);
      separator = ",";
      members.set(key, this.value(entry));
    }
    this.push(separator === "{" ? "{}" : "}");
    return members;
  }
}

// A value's shape as it was written: its plain objects and lists copied, what they hold shared,
// so that what a later value still holds is found by identity even if a list was changed in place.
function shapeOf(value: unknown): unknown {
  if (Array.isArray(value)) return [...value];
  if (isPlainObject(value)) return Object.fromEntries(Object.entries(value).map(([key, entry]) => [key, shapeOf(entry)]));
  return value;
}

// Writes the texts of one document's values; the escaped pieces of the last text are kept
// for the next, and a text is made from the one before by the edits of what changed.
export class JsonPieces {
  private escaped: ReadonlyMap<string, Piece> = new Map();
  private parts: ReadonlyMap<string, readonly string[]> = new Map();
  private readonly memory: WriterMemory = {
    kept: new WeakMap(),
    records: new WeakMap(),
    escapedMade: new WeakMap(),
    escapedTexts: new WeakMap(),
  };
  // The value each text made here was made of, as written, and where its parts stand.
  private readonly made = new WeakMap<PieceText, { shape: unknown; placed: Placed }>();

  // The list element `value` is written as `text` from now on: the text it was read from,
  // which reads as `value` but is not the text this version would write for it (an older
  // version's record). A changed element is a new value, written as this version's.
  keep(value: object, text: string): void {
    this.memory.kept.set(value, text);
  }

  // Escapes the pieces of a text ahead, a slice at a time with a pause between slices, so that
  // the next text made with them is quick.
  async prepare(text: PieceText, slice = 500): Promise<void> {
    const writer = this.writer();
    const escaped: Piece[] = [];
    for (const piece of text.pieces) {
      escaped.push(writer.escape(piece));
      if (escaped.length % slice === 0) await nextTask();
    }
    this.escaped = new Map([...this.escaped, ...writer.escaped]);
    this.memory.escapedTexts.set(text, escaped);
  }

  // Lets go the escaped forms of strings none of `texts` holds any more: the records of an
  // older version's text, once a rewrite has replaced them all, would otherwise stay held by
  // their escaped forms until the next text made whole.
  forgetEscapesBut(texts: readonly DocText[]): void {
    const held = new Set<Piece>();
    for (const text of texts) {
      if (text instanceof PieceText) for (const piece of text.pieces) held.add(piece);
      else for (const part of this.parts.get(text) ?? []) held.add(part);
    }
    this.escaped = new Map([...this.escaped].filter(([piece]) => held.has(piece)));
    this.parts = new Map([...this.parts].filter(([text]) => texts.includes(text)));
  }

  // The text of `value`, made whole.
  text(value: unknown): PieceText {
    const writer = this.writer();
    const placed = writer.value(value);
    this.escaped = writer.escaped;
    this.parts = writer.parts;
    const text = new PieceText(writer.out);
    this.made.set(text, { shape: shapeOf(value), placed });
    return text;
  }

  // The text of `value`, made from `text` (made here, of another value) by the edits of what
  // changed between the two values: what both hold (by identity) is not walked, and a text
  // inside that changed is compared piece by piece, or taken by its own edits where it was
  // made so (a step of a rewrite). Its pieces are made only if they are read. Made whole when
  // `text` was not made here.
  next(text: PieceText, value: unknown): PieceText {
    const made = this.made.get(text);
    if (made === undefined) return this.text(value);
    const edits: TextEdit[] = [];
    const placed = this.changes(made.shape, value, made.placed, edits);
    const next = PieceText.derived(() => this.madeLater(value), { from: text, edits });
    this.made.set(next, { shape: shapeOf(value), placed });
    return next;
  }

  private writer(at = 0): PieceWriter {
    return new PieceWriter(this.memory, this.parts, this.escaped, at);
  }

  // The pieces of a text made after others.
  private madeLater(value: unknown): readonly Piece[] {
    const writer = this.writer();
    writer.value(value);
    return writer.out;
  }

  // The edits that turn the text of `before` (a shape), which stands at `placed`, into the
  // text of `after`, added to `edits` in order; where the parts of `after`'s text stand then.
  private changes(before: unknown, after: unknown, placed: Placed, edits: TextEdit[]): Placed {
    let shift = 0;
    const edit = (at: number, remove: number, insert: string) => {
      if (remove === 0 && insert.length === 0) return;
      edits.push([at, remove, insert]);
      shift += insert.length - remove;
    };
    const writer = this.writer();
    const written = (values: readonly unknown[], first: number) => {
      const elements = this.writer();
      elements.elements(values, first);
      return elements.out.map(pieceString).join("");
    };
    const walk = (from: unknown, to: unknown, at: Placed): Placed => {
      const start = at.start + shift;
      if (from === to) return shifted(at, shift);
      if (from instanceof PieceText && to instanceof PieceText) {
        for (const [place, remove, insert] of this.stringEdits(writer, from, to)) edit(at.start + 1 + place, remove, insert);
      } else if (Array.isArray(from) && Array.isArray(to)) {
        listEdits(from, to, at, edit, written, (value, index) => elementLength(writer, value, index));
      } else if (isPlainObject(from) && isPlainObject(to) && at.members !== undefined) {
        // The members both begin and end with (by key, in order) are walked or kept; those
        // between are written again. A source added or taken out of the journal's sources
        // then does not write the others (megabytes of a long task list) again.
        const placedAt = at.members;
        const memberAt = (key: string) => placedAt.get(key) as Placed;
        const [before, after] = [writtenEntries(from), writtenEntries(to)];
        const keys = (entries: Array<[string, unknown]>) => entries.map(([key]) => key);
        const { head: first, tail: last } = sameEnds(keys(before), keys(after));
        const members = new Map<string, Placed>();
        for (const [key, entry] of after.slice(0, first)) members.set(key, walk(from[key], entry, memberAt(key)));
        // From the end of the members kept before to the key of the first kept after.
        const cut = first === 0 ? at.start + 1 : memberAt(before[first - 1][0]).end;
        const keptAfter = before[before.length - last]?.[0];
        const cutEnd = last === 0 ? at.end - 1 : memberAt(keptAfter).start - JSON.stringify(keptAfter).length - 1;
        const between = this.writer(cut + shift);
        between.members(after.slice(first, after.length - last), first > 0, last > 0, members);
        edit(cut, cutEnd - cut, between.out.map(pieceString).join(""));
        for (const [key] of after.slice(after.length - last)) members.set(key, shifted(memberAt(key), shift));
        return { start, end: at.end + shift, members };
      } else {
        const whole = this.writer(start);
        const value = whole.value(to);
        edit(at.start, at.end - at.start, whole.out.map(pieceString).join(""));
        return value;
      }
      return { start, end: at.end + shift };
    };
    return walk(before, after, placed);
  }

  // The edits of a text inside the value, within its JSON string: its own edits where it was
  // made by them, else those of its escaped pieces; the escaped pieces of `to` are kept.
  private stringEdits(writer: PieceWriter, from: PieceText, to: PieceText): readonly TextEdit[] {
    const derivation = to.derivedFrom(from);
    if (derivation?.inString !== undefined) {
      // The new pieces are escaped now, with the step, so that the next change compared piece
      // by piece does not escape a whole rewritten list at once.
      for (const piece of derivation.added ?? []) if (typeof piece !== "string") writer.escape(piece);
      return derivation.inString;
    }
    const { edits, formsAfter } = formEdits(from.pieces, to.pieces, writer.escapedText(from), (piece) => writer.escape(piece));
    this.memory.escapedTexts.set(to, formsAfter);
    return edits;
  }
}

// The edits that turn a list's text at `at` into that of `to`: the elements both begin and
// end with (the same values) stay, and those between are written again.
function listEdits(
  from: readonly unknown[],
  to: readonly unknown[],
  at: Placed,
  edit: (at: number, remove: number, insert: string) => void,
  written: (values: readonly unknown[], first: number) => string,
  elementLength: (value: unknown, index: number) => number,
): void {
  const { head, tail } = sameEnds(from, to);
  if (head === from.length && head === to.length) return;
  const middle = to.slice(head, to.length - tail);
  // Each element is written with the comma before it but the first, so the edited stretch is
  // the changed elements with the commas before them, or, at the list's start, after them.
  let removed = 0;
  for (let i = head; i < from.length - tail; i += 1) removed += elementLength(from[i], 1);
  if (head === 0 && tail === 0) {
    edit(at.start + 1, at.end - at.start - 2, written(to, 0));
    return;
  }
  if (head === 0) {
    edit(at.start + 1, removed, middle.length === 0 ? "" : written(middle, 0) + ",");
    return;
  }
  // Where the stretch begins, counted from the nearer end of the list.
  let begin: number;
  if (head <= from.length - head) {
    begin = at.start + 1;
    for (let i = 0; i < head; i += 1) begin += elementLength(from[i], i);
  } else {
    begin = at.end - 1 - removed;
    for (let i = from.length - tail; i < from.length; i += 1) begin -= elementLength(from[i], 1);
  }
  edit(begin, removed, written(middle, head));
}

// The length of a list element's text, with the comma before it when it is not the first.
function elementLength(writer: PieceWriter, value: unknown, index: number): number {
const comma = index > 0 ? 1 : 0;
if (value instanceof PieceText) return comma + writer.escapedText(value).reduce((sum, piece) => sum + piece.length, 2);
if (typeof value === "object" && value !== null) return comma + writer.record(value).length;
return comma + (isOmitted(value) ? 4 : (JSON.stringify(value) ?? "null").length);
}

