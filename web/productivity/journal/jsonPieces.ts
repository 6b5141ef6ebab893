// The JSON text of a value, exactly as JSON.stringify gives it, held as pieces: each element
// of a list is a piece, and a document text inside the value (a PieceText, as the moments
// journal keeps the texts of its sources) is a string whose pieces are that text's pieces,
// escaped. A value changed in one place then gives a text that shares every other piece
// with the one before, and nothing of megabytes is copied or escaped again.
import { nextTask } from "../../core/nextTask";
import { pieceString, PieceText, type MadePiece, type Piece } from "../../core/pieceText";

const escapeJson = (text: string) => JSON.stringify(text).slice(1, -1);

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

  constructor(
    private readonly escapedBefore: ReadonlyMap<Piece, Piece>,
    private readonly kept: WeakMap<object, string>,
  ) {}

  private escape(piece: Piece): Piece {
    const escaped = this.escaped.get(piece) ?? this.escapedBefore.get(piece) ?? escapedPiece(piece);
    this.escaped.set(piece, escaped);
    return escaped;
  }

  private string(pieces: readonly Piece[]): void {
    this.out.push('"');
    for (const piece of pieces) this.out.push(this.escape(piece));
    this.out.push('"');
  }

  value(value: unknown): void {
    if (value instanceof PieceText) this.string(value.pieces);
    else if (typeof value === "string" && value.length >= LONG_STRING) this.string([value]);
    else if (Array.isArray(value)) this.list(value);
    else if (isPlainObject(value)) this.object(value);
    else this.out.push(JSON.stringify(value) ?? "null");
  }

  // Each element is one piece with the comma before it, so that the pieces of a list differ
  // and two lists are matched element by element; a text is written as one.
  private list(values: readonly unknown[]): void {
    this.out.push("[");
    values.forEach((value, i) => {
      const comma = i > 0 ? "," : "";
      if (value instanceof PieceText || typeof value === "string") {
        if (comma) this.out.push(comma);
        this.value(value);
      } else if (typeof value === "object" && value !== null && this.kept.has(value)) {
        this.out.push(comma + (this.kept.get(value) as string));
      } else {
        this.out.push(comma + (isOmitted(value) ? "null" : (JSON.stringify(value) ?? "null")));
      }
    });
    this.out.push("]");
  }

  private object(value: Record<string, unknown>): void {
    let separator = "{";
    for (const [key, entry] of Object.entries(value)) {
      if (isOmitted(entry)) continue;
      this.out.push(`${separator}${JSON.stringify(key)}:`);
      separator = ",";
      this.value(entry);
    }
    this.out.push(separator === "{" ? "{}" : "}");
  }
}

// Writes the texts of one document's values; the escaped pieces of the last text are kept
// for the next.
export class JsonPieces {
  private escaped: ReadonlyMap<Piece, Piece> = new Map();
  private readonly kept = new WeakMap<object, string>();

  // The list element `value` is written as `text` from now on: the text it was read from,
  // which reads as `value` but is not the text this version would write for it (an older
  // version's record). A changed element is a new value, written as this version's.
  keep(value: object, text: string): void {
    this.kept.set(value, text);
  }

  // Escapes the pieces of a text ahead, a slice at a time with a pause between slices, so that
  // the next text made with them is quick.
  async prepare(text: PieceText, slice = 2000): Promise<void> {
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
    const writer = new PieceWriter(this.escaped, this.kept);
    writer.value(value);
    this.escaped = writer.escaped;
    return new PieceText(writer.out);
  }
}
