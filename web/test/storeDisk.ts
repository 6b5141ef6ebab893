// The program's side of the document writes, for tests of the page's writes: the texts on disk,
// edits applied only to the text whose digest they name. The digests it answers after edits are
// its own word (here a counter), which the page uses for the next edits instead of reading the
// text again.
import { createHash } from "node:crypto";
import { errorCodes } from "../core/errorCodes";
import { applyTextEdits, type TextEdit } from "../core/textEdits";
import { failWith, type FakeNative } from "./fakeNative";

const sha = (text: string) => createHash("sha256").update(text, "utf8").digest("hex");

export class StoreDisk {
  readonly texts = new Map<string, string>();
  private readonly digests = new Map<string, string>();
  private patched = 0;

  constructor(private readonly native: FakeNative) {
    this.takeTime(0);
  }

  // Each write takes `ms` of the page's timers (0: none), as the program's writes of whole files do.
  takeTime(ms: number): this {
    const wait = () => (ms > 0 ? new Promise((resolve) => setTimeout(resolve, ms)) : undefined);
    this.native
      .answer("kv_set", async (args: Record<string, unknown>) => {
        await wait();
        this.set(args.key as string, args.value as string);
        return null;
      })
      .answer("kv_patch", async (args: Record<string, unknown>) => {
        await wait();
        return this.patch(args);
      });
    return this;
  }

  set(key: string, text: string): void {
    this.texts.set(key, text);
    this.digests.set(key, sha(text));
  }

  private patch(args: Record<string, unknown>) {
    const key = args.key as string;
    const current = this.texts.get(key);
    if (current === undefined || this.digests.get(key) !== args.base) return failWith(`${errorCodes.storePatchStale}: ${key}`);
    this.texts.set(key, applyTextEdits(current, args.edits as TextEdit[]));
    this.digests.set(key, `answered-${++this.patched}`);
    return { digest: this.digests.get(key) };
  }

  // The writes sent, in order: "kv_set" or "kv_patch", with the key when asked.
  sent(withKeys = false): string[] {
    return this.native.calls
      .filter((c) => c.command === "kv_set" || c.command === "kv_patch")
      .map((c) => (withKeys ? `${c.command} ${String(c.args.key)}` : c.command));
  }

  edits(key: string): TextEdit[][] {
    return this.native.callsOf("kv_patch").filter((args) => args.key === key).map((args) => args.edits as TextEdit[]);
  }
}
