// The JSON text of a value, exactly as JSON.stringify gives it, held as pieces: each element
// of a list is a piece, and a document text inside the value (a PieceText, as the moments
// journal keeps the texts of its sources) is a string whose pieces are that text's pieces,
// escaped. A value changed in one place then gives a text that shares every other piece
// with the one before, and nothing of megabytes is copied or escaped again.
import { nextTask } from "../../core/nextTask";
import { isHighSurrogate, jsonStringBody as escapeJson, pieceString, PieceText, type MadePiece, type Piece, type TextEdit } from "../../core/pieceText";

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

class PieceWriter {
  readonly out: Piece[] = [];
  readonly escaped = new Map<Piece, Piece>();
  // Where each text inside the value stands: the place of its string's opening quote.
  readonly places = new Map<PieceText, number>();
  // The same parts of a long string from one text to the next, so that they are compared and
  // escaped once; see `stringParts`.
  readonly parts = new Map<string, readonly string[]>();
  private at = 0;

  constructor(
    private readonly partsBefore: ReadonlyMap<string, readonly string[]>,
    private readonly escapedBefore: ReadonlyMap<Piece, Piece>,
    private readonly kept: WeakMap<object, string>,
    private readonly records: WeakMap<object, string>,
  ) {}

  private partsOf(text: string): readonly string[] {
    const parts = this.partsBefore.get(text) ?? stringParts(text);
    this.parts.set(text, parts);
    return parts;
  }

  private push(piece: Piece): void {
    this.out.push(piece);
    this.at += piece.length;
  }

  private escape(piece: Piece): Piece {
    const escaped = this.escaped.get(piece) ?? this.escapedBefore.get(piece) ?? escapedPiece(piece);
    this.escaped.set(piece, escaped);
    return escaped;
  }

  private string(pieces: readonly Piece[]): void {
    this.push('"');
    for (const piece of pieces) this.push(this.escape(piece));
    this.push('"');
  }

  value(value: unknown): void {
    if (value instanceof PieceText) {
      this.places.set(value, this.at);
      this.string(value.pieces);
    }
    else if (typeof value === "string" && value.length >= LONG_STRING) this.string(this.partsOf(value));
    else if (Array.isArray(value)) this.list(value);
    else if (isPlainObject(value)) this.object(value);
    else this.push(JSON.stringify(value) ?? "null");
  }

  // Each element is one piece with the comma before it, so that the pieces of a list differ
  // and two lists are matched element by element; a text is written as one.
  private list(values: readonly unknown[]): void {
    this.push("[");
    values.forEach((value, i) => {
      const comma = i > 0 ? "," : "";
      if (value instanceof PieceText || typeof value === "string") {
        if (comma) this.push(comma);
        this.value(value);
      } else if (typeof value === "object" && value !== null) {
        this.push(comma + this.record(value));
      } else {
        this.push(comma + (isOmitted(value) ? "null" : (JSON.stringify(value) ?? "null")));
      }
    });
    this.push("]");
  }

  // A record's text is made once: a record is never changed in place, a changed one is a new
  // value, and a year of them is more than one change may write again.
  private record(value: object): string {
    let text = this.kept.get(value) ?? this.records.get(value);
    if (text === undefined) {
      text = JSON.stringify(value) ?? "null";
      this.records.set(value, text);
    }
    return text;
  }

  private object(value: Record<string, unknown>): void {
    let separator = "{";
    for (const [key, entry] of Object.entries(value)) {
      if (isOmitted(entry)) continue;
      this.push(`${separator}${JSON.stringify(key)}:`);
      separator = ",";
      this.value(entry);
    }
    this.push(separator === "{" ? "{}" : "}");
  }
}

// Writes the texts of one document's values; the escaped pieces of the last text are kept
// for the next.
export class JsonPieces {
  private escaped = new Map<Piece, Piece>();
  private parts: ReadonlyMap<string, readonly string[]> = new Map();
  private readonly kept = new WeakMap<object, string>();
  private readonly records = new WeakMap<object, string>();
  // Where the texts inside each text made here stand; see `derivedText`.
  private readonly placed = new WeakMap<PieceText, ReadonlyMap<PieceText, number>>();

  // The list element `value` is written as `text` from now on: the text it was read from,
  // which reads as `value` but is not the text this version would write for it (an older
  // version's record). A changed element is a new value, written as this version's.
  keep(value: object, text: string): void {
    this.kept.set(value, text);
  }

  // Escapes the pieces of a text ahead, a slice at a time with a pause between slices, so that
  // the next text made with them is quick.
  async prepare(text: PieceText, slice = 500): Promise<void> {
    const escaped = new Map(this.escaped);
    let n = 0;
    for (const piece of text.pieces) {
      if (!escaped.has(piece)) escaped.set(piece, escapedPiece(piece));
      n += 1;
      if (n % slice === 0) await nextTask();
    }
    this.escaped = escaped;
  }

  text(value: unknown): PieceText {
    const writer = this.write(value);
    this.escaped = writer.escaped;
    this.parts = writer.parts;
    const text = new PieceText(writer.out);
    this.placed.set(text, writer.places);
    return text;
  }

  private write(value: unknown): PieceWriter {
    const writer = new PieceWriter(this.parts, this.escaped, this.kept, this.records);
    writer.value(value);
    return writer;
  }

  // The text of `value`, which is the value `text` was made of with the text `from` inside
  // it replaced by `to`, made by `to`'s own edits where `to` was made so (a step of a
  // rewrite): nothing else of a document of megabytes is walked, and its pieces are made only
  // if they are read. Null when `to` was not made from `from`, or `text` is not one whose
  // texts this knows the places of.
  derivedText(text: PieceText, from: PieceText, to: PieceText, value: unknown): PieceText | null {
    const derivation = to.derivedFrom(from);
    const inString = derivation?.inString;
    const places = this.placed.get(text);
    const at = places?.get(from);
    if (inString === undefined || places === undefined || at === undefined) return null;
    // The new pieces are escaped now, with the step, so that the next text made in full (a
    // change's) does not escape a whole rewritten list at once.
    for (const piece of derivation?.added ?? []) if (!this.escaped.has(piece)) this.escaped.set(piece, escapedPiece(piece));
    const edits = inString.map(([place, remove, insert]): TextEdit => [at + 1 + place, remove, insert]);
    const made = PieceText.derived(() => this.madeLater(value), { from: text, edits });
    const delta = made.length - text.length;
    this.placed.set(made, new Map([...places].map(([inner, place]) => [inner === from ? to : inner, place > at ? place + delta : place])));
    return made;
  }

  // The pieces of a text made after others: the escaped pieces both share are kept with those
  // of the newest text, so that either is compared with the next text piece by piece.
  private madeLater(value: unknown): readonly Piece[] {
    const writer = this.write(value);
    this.escaped = new Map([...this.escaped, ...writer.escaped]);
    return writer.out;
  }
}
