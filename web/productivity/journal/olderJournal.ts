// A journal an older version wrote may hold records this version reads into another form (a
// focus session of an older kind, say). Its text is then not the one this version writes, so
// it is not held as this version's pieces, and its first write would send megabytes whole.
// It is rewritten after the start instead, a batch of records at a time: each step keeps the
// records not yet rewritten as the text they were read from, so every step reads as the same
// journal, and each is written as the edits of the one before.
import { nextTask } from "../../core/nextTask";
import type { PieceText } from "../../core/pieceText";
import { KeptJson, type JsonPieces } from "./jsonPieces";
import type { MomentsHistory } from "./momentsHistory";

export const recordLists = ["focus", "taskEvents", "habitDays"] as const;
type RecordList = (typeof recordLists)[number];

// The journal's lists of records as parsed from its text, before they were read.
export type ParsedLists = Partial<Record<RecordList, readonly unknown[]>>;

export function parsedLists(parsed: unknown): ParsedLists {
  const lists: ParsedLists = {};
  if (typeof parsed !== "object" || parsed === null) return lists;
  for (const list of recordLists) {
    const value = (parsed as Record<string, unknown>)[list];
    if (Array.isArray(value)) lists[list] = value;
  }
  return lists;
}

// The texts from the journal's text as parsed (`parsed`, compact JSON as the program writes
// it) to this version's text of `journal`, the value read from it, in batches of about
// `slice` units of new text; null when each record's text is already this version's. The
// first text (`from`) is the parsed text itself only when the rest of the journal is written
// as this version writes it: the caller checks that before it takes it.
export async function journalRewriteSteps(
  journal: MomentsHistory,
  parsed: ParsedLists,
  pieces: JsonPieces,
  slice: number,
): Promise<{ from: PieceText; steps: Iterable<PieceText> } | null> {
  // For each record read, the text it was read from where that is not this version's.
  const kept = new Map<RecordList, Array<KeptJson | null>>();
  const order: Array<[RecordList, number]> = [];
  let compared = 0;
  for (const list of recordLists) {
    const records = journal[list] as readonly unknown[];
    const raw = parsed[list];
    if (raw === undefined || raw.length !== records.length) continue;
    const texts = records.map((record, i) => {
      const text = JSON.stringify(raw[i]);
      if (text === JSON.stringify(record)) return null;
      order.push([list, i]);
      return new KeptJson(text);
    });
    kept.set(list, texts);
    compared += records.length;
    if (compared > 2000) {
      compared = 0;
      await nextTask();
    }
  }
  if (order.length === 0) return null;

  // The journal with the records from `order[done]` on as they were read.
  const step = (done: number): PieceText => {
    const left = new Set(order.slice(done).map(([list, i]) => `${list}:${i}`));
    const value: Record<string, unknown> = { ...journal };
    for (const [list, texts] of kept) {
      const records = journal[list] as readonly unknown[];
      value[list] = records.map((record, i) => (left.has(`${list}:${i}`) ? texts[i] : record));
    }
    return pieces.text(value);
  };
  function* steps(): Generator<PieceText> {
    let done = 0;
    while (done < order.length) {
      let size = 0;
      while (done < order.length && size < slice) {
        const [list, i] = order[done];
        size += JSON.stringify((journal[list] as readonly unknown[])[i]).length;
        done += 1;
      }
      yield done < order.length ? step(done) : pieces.text(journal);
    }
  }
  return { from: step(0), steps: steps() };
}
