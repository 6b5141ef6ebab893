// Where the records of a JSON list's text lie, found without parsing it again into values.
import { nextTask } from "./nextTask";

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const OPEN = 0x7b;
const CLOSE = 0x7d;
const OPEN_LIST = 0x5b;
const CLOSE_LIST = 0x5d;

// The [start, end) of each record (object) of the list `text` is, in order; null when the text
// is not a list of records. The text must be JSON: it is read as such beforehand. A text of
// megabytes is read a slice at a time, with a pause between slices.
export async function listRecords(text: string, slice = 1 << 20): Promise<Array<[number, number]> | null> {
  const records: Array<[number, number]> = [];
  let depth = 0;
  let inString = false;
  let start = -1;
  for (let i = 0; i < text.length; i += 1) {
    if (i > 0 && i % slice === 0) await nextTask();
    const unit = text.charCodeAt(i);
    if (inString) {
      if (unit === BACKSLASH) i += 1;
      else if (unit === QUOTE) inString = false;
      continue;
    }
    if (unit === QUOTE) {
      if (depth < 2) return null;
      inString = true;
    } else if (unit === OPEN || unit === OPEN_LIST) {
      if (depth === 0 && unit !== OPEN_LIST) return null;
      if (depth === 1) {
        if (unit !== OPEN) return null;
        start = i;
      }
      depth += 1;
    } else if (unit === CLOSE || unit === CLOSE_LIST) {
      depth -= 1;
      if (depth === 1) records.push([start, i + 1]);
    } else if (depth === 1 && unit > 0x20 && unit !== 0x2c) {
      // a number, true, false or null in the list itself
      return null;
    }
  }
  return records;
}
