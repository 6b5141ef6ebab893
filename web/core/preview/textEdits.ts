// The edits of kv_patch in the browser preview: [at, remove, insert] triples whose offsets
// count UTF-16 code units, which is what a JavaScript string indexes, so they apply directly.
// The checks and their reasons are the program's.
import { applyTextEdits, type TextEdit } from "../textEdits";

const triple = "[at, remove, insert]";

function describe(value: unknown): string {
  if (value === null) return "null";
  if (Array.isArray(value)) return "a sequence";
  if (typeof value === "string") return `string ${JSON.stringify(value)}`;
  if (typeof value === "number") return Number.isInteger(value) ? `integer \`${value}\`` : `floating point \`${value}\``;
  if (typeof value === "boolean") return `boolean \`${value}\``;
  return "a map";
}

// An offset between the two halves of a surrogate pair.
function insidePair(text: string, offset: number): boolean {
  if (offset <= 0 || offset >= text.length) return false;
  const before = text.charCodeAt(offset - 1);
  const after = text.charCodeAt(offset);
  return before >= 0xd800 && before <= 0xdbff && after >= 0xdc00 && after <= 0xdfff;
}

// `text` with `edits` applied; throws the reason of the first edit it cannot apply.
export function applyCheckedEdits(text: string, edits: unknown): string {
  if (!Array.isArray(edits)) throw `invalid type: ${describe(edits)}, expected a sequence`;
  let keptUntil = 0;
  const checked = edits.map((edit: unknown, index): TextEdit => {
    const name = `edit ${index}: `;
    if (!Array.isArray(edit)) throw `${name}invalid type: ${describe(edit)}, expected ${triple}`;
    if (edit.length !== 3) throw `${name}invalid length ${edit.length}, expected ${triple}`;
    const [at, remove, insert] = edit as unknown[];
    for (const [field, value] of [["at", at], ["remove", remove]] as const) {
      if (typeof value !== "number" || !Number.isInteger(value) || value < 0) {
        throw `${name}${field}: invalid type: ${describe(value)}, expected u64`;
      }
    }
    if (typeof insert !== "string") throw `${name}insert: invalid type: ${describe(insert)}, expected a string`;
    const start = at as number;
    const end = start + (remove as number);
    if (index > 0 && start < keptUntil) {
      throw `${name}at ${start} is before the end of edit ${index - 1} (${keptUntil}): edits must be in ascending order and must not overlap`;
    }
    for (const [what, offset] of [[`at ${start}`, start], [`at ${start} + remove ${String(remove)}`, end]] as const) {
      if (offset > text.length) throw `${name}${what} is past the end of the text (${text.length} UTF-16 code units)`;
      if (insidePair(text, offset)) throw `${name}${what} falls inside a surrogate pair`;
    }
    keptUntil = end;
    return [start, end - start, insert];
  });
  return applyTextEdits(text, checked);
}
