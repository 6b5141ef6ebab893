// A list's JSON text held in pieces as the task store holds the task list: one piece per
// record with the comma before it, the same piece while the record is the same object.
import { PieceText } from "../core/pieceText";

const listedTexts = new WeakMap<object, string>();

export function listPieces(list: readonly object[]): PieceText {
  return new PieceText([
    "[",
    ...list.map((record, i) => {
      const listed = listedTexts.get(record) ?? `,${JSON.stringify(record)}`;
      listedTexts.set(record, listed);
      return i === 0 ? listed.slice(1) : listed;
    }),
    "]",
  ]);
}
