// What the document client knows of a key's text on disk, the base of its next write's edits.
import { flatTextSoon, type DocText } from "./pieceText";
import { textDigest } from "./textDigest";

// The text a key has on disk as far as this client knows, and its digest: the one the program
// answered after applying edits, or one made here on first use.
export class WrittenText {
  private digestMade: Promise<string | null> | null;

  constructor(
    readonly text: DocText,
    digest?: string | Promise<string | null> | null,
    // The same text as a string, when the digest is still to be made and the text is pieces.
    private flat: string | null = null,
  ) {
    this.digestMade = typeof digest === "string" ? Promise.resolve(digest) : (digest ?? null);
  }

  digest(): Promise<string | null> {
    if (this.digestMade === null) {
      this.digestMade = this.flat !== null ? textDigest(this.flat) : flatTextSoon(this.text).then((flat) => textDigest(flat));
      this.flat = null;
    }
    return this.digestMade;
  }

  // The same, held as another form of the same content.
  heldAs(text: DocText): WrittenText {
    const flat = this.digestMade === null ? (this.flat ?? (typeof this.text === "string" ? this.text : null)) : null;
    return new WrittenText(text, this.digestMade, flat);
  }
}
