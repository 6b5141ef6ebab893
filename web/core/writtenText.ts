// What the document client knows of a key's text on disk, the base of its next write's edits.
import type { DocText } from "./pieceText";
import { textDigest } from "./textDigest";

// The text a key has on disk as far as this client knows, and its digest: the one the program
// answered after applying edits, or one made here on first use.
export class WrittenText {
  private digestMade: Promise<string | null> | null;

  constructor(
    readonly text: DocText,
    digest?: string | Promise<string | null> | null,
    // The same text as the string just sent, when the text is pieces: its digest is made from
    // that string rather than by making every piece again.
    private flat: string | null = null,
  ) {
    this.digestMade = typeof digest === "string" ? Promise.resolve(digest) : (digest ?? null);
  }

  digest(): Promise<string | null> {
    if (this.digestMade === null) {
      this.digestMade = textDigest(this.flat ?? this.text);
      this.flat = null;
    }
    return this.digestMade;
  }

  // The same, held as another form of the same content. A text loaded as one string is not
  // kept beside its pieces until the digest is made: that would hold a long document twice
  // after the start, and leave the string to the collector only once the start is over.
  heldAs(text: DocText): WrittenText {
    return new WrittenText(text, this.digestMade, this.flat);
  }
}
