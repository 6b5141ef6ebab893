// Placeholder filling for the texts table.
//
// A text names its arguments with "%@" (a text) or "%d" (a number); "%s", "%ld" and "%lld" are
// read the same way, and "%2$@" takes the second argument whatever its place in the text, so a
// translation may reorder its arguments.

export type TextArgument = string | number | null | undefined;

const PLACEHOLDER = /%(?:([1-9][0-9]*)\$)?(lld|ld|d|@|s)/g;

function argumentText(value: TextArgument): string {
  if (value === null || value === undefined) return "";
  if (typeof value === "number") {
    // Counts are shown as whole numbers without grouping; a value that is not a number at all
    // shows nothing rather than "NaN".
    if (!Number.isFinite(value)) return "";
    return BigInt(Math.trunc(value)).toString();
  }
  return String(value);
}

// Fills every placeholder in one left-to-right pass: a filled-in argument is never scanned
// again, so an argument that itself holds "%@" appears as it is. Only placeholders without a
// position advance the running argument count; one whose argument is missing becomes empty.
export function formatText(text: string, args: readonly TextArgument[]): string {
  let next = 0;
  return text.replace(PLACEHOLDER, (_match, position: string | undefined) => {
    const index = position === undefined ? next++ : Number(position) - 1;
    return argumentText(args[index]);
  });
}

export interface Placeholder {
  // Zero-based index of the argument the placeholder takes.
  readonly argument: number;
  readonly kind: "number" | "text";
}

// The placeholders of a text in order, with the argument each one takes; lets a check compare
// the three languages of one key.
export function placeholdersOf(text: string): Placeholder[] {
  const found: Placeholder[] = [];
  let next = 0;
  for (const match of text.matchAll(PLACEHOLDER)) {
    const argument = match[1] === undefined ? next++ : Number(match[1]) - 1;
    const kind = match[2] === "@" || match[2] === "s" ? "text" : "number";
    found.push({ argument, kind });
  }
  return found;
}
