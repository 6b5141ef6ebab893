// Writes the support outbox to the vault one write at a time, always the newest outbox.
//
// The draft and the tickets are saved by different actions at different moments (a draft
// save waits for the typing to stop, a delivery saves before and after its request). Each
// write holds the whole outbox, so two writes in flight would let the older one land last
// and bring back a dropped ticket or an old delivery state. Here a save hands in only the
// part it changed; the writer keeps the newest of each part and writes them together, and
// a save made while a write runs is folded into the next one.
import { outboxText, type SupportOutbox } from "./supportOutbox";

// Pauses after the first and the second failed write; three attempts in all.
export const SAVE_PAUSES_MS: readonly number[] = [200, 800];

export interface OutboxWriterOptions {
  write(text: string): Promise<unknown>;
  sleep(ms: number): Promise<void>;
  // Told of the first failure of each save.
  onFailure(error: unknown): void;
}

interface Waiter {
  generation: number;
  resolve(saved: boolean): void;
}

export class OutboxWriter {
  private outbox: SupportOutbox;
  private requested = 0;
  private waiters: Waiter[] = [];
  private running = false;

  constructor(
    private readonly options: OutboxWriterOptions,
    initial: SupportOutbox,
  ) {
    this.outbox = initial;
  }

  // The outbox as read from the vault; nothing is written.
  reset(outbox: SupportOutbox): void {
    this.outbox = outbox;
  }

  // Resolves true once an outbox holding these parts (or newer ones) is stored, false when
  // the three attempts of the write that carried them failed and nothing newer followed.
  save(parts: Partial<SupportOutbox>): Promise<boolean> {
    this.outbox = { ...this.outbox, ...parts };
    const generation = ++this.requested;
    const settled = new Promise<boolean>((resolve) => this.waiters.push({ generation, resolve }));
    if (!this.running) void this.run();
    return settled;
  }

  private settle(generation: number, saved: boolean): void {
    const done = this.waiters.filter((waiter) => waiter.generation <= generation);
    this.waiters = this.waiters.filter((waiter) => waiter.generation > generation);
    for (const waiter of done) waiter.resolve(saved);
  }

  private async run(): Promise<void> {
    this.running = true;
    try {
      let written = 0;
      while (written < this.requested) {
        written = await this.writeNewest();
      }
    } finally {
      this.running = false;
    }
  }

  // One save with its attempts; each attempt writes the newest outbox. Gives the generation
  // it settled.
  private async writeNewest(): Promise<number> {
    let generation = this.requested;
    for (let attempt = 0; ; attempt++) {
      generation = this.requested;
      try {
        await this.options.write(outboxText(this.outbox));
        this.settle(generation, true);
        return generation;
      } catch (error) {
        if (attempt === 0) this.options.onFailure(error);
        if (attempt >= SAVE_PAUSES_MS.length) break;
        await this.options.sleep(SAVE_PAUSES_MS[attempt]);
      }
    }
    // A save that came in meanwhile gets attempts of its own; its callers and these wait
    // for that write.
    if (generation === this.requested) this.settle(generation, false);
    return generation;
  }
}
