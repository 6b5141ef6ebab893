// Reading documents from the program's store, with the tries the start allows itself.
import { call } from "./bridge";

const loadTries = 3;
const loadPauseMs = 250;

// Which documents a load reads: those named in `only` when it is given, never those in `except`.
// `known` names texts the page holds already, by key, with their digests (see textDigest): a
// document stored as that very text is not sent again, and the load lists it in `held`.
export interface LoadKeys {
  only?: readonly string[];
  except?: readonly string[];
  known?: Readonly<Record<string, string>>;
}

export type LoadOutcome = { ok: true; texts: Record<string, string>; held: Set<string> } | { ok: false; error: unknown };

// Tries a load three times, waiting 250, 500 and 750 ms after the failures; never rejects.
export async function loadDocuments(keys: LoadKeys, sleep: (ms: number) => Promise<void>): Promise<LoadOutcome> {
  const args = {
    ...(keys.only && { only: [...keys.only] }),
    ...(keys.except?.length && { except: [...keys.except] }),
    ...(keys.known && Object.keys(keys.known).length > 0 && { known: { ...keys.known } }),
  };
  let error: unknown = null;
  for (let attempt = 1; attempt <= loadTries; attempt += 1) {
    try {
      const all = await call("kv_load_all", args);
      if (typeof all !== "object" || all === null || Array.isArray(all)) {
        throw new Error("kv_load_all did not answer with an object");
      }
      const texts: Record<string, string> = {};
      const held = new Set<string>();
      for (const [key, text] of Object.entries(all)) {
        if (typeof text === "string") texts[key] = text;
        else if (text === null && keys.known?.[key] !== undefined) held.add(key);
      }
      return { ok: true, texts, held };
    } catch (failure) {
      error = failure;
      console.error("Qorvex storage unavailable", failure);
      await sleep(loadPauseMs * attempt);
    }
  }
  return { ok: false, error };
}
